#pragma once
// The operator list of a masthead: the "operator-list" part, which reads
//
//   version=2
//   :seq=7:cn=Jane Doe:type=Operator:dbname=jane:actions=Enable:dbis=false:
//
// one line per operator; ":", "=" and "%" inside values are percent-encoded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"

// A position that is not below the operator count.
VNT_DECLARE_EXCEPTION(BadOperatorIndex, DebuggableException);

class MastheadOperator {
public:
    // The empty entry: sequence number 0, type "Administrator", every other
    // text empty, actions off, unique on, dbis off.
    MastheadOperator();
    MastheadOperator(std::uint32_t sequenceNumber, std::string commonName, std::string type, std::string databaseName,
                     bool actionsEnabled, bool unique, bool databaseIdentified);

    std::uint32_t GetSequenceNumber() const { return sequenceNumber_; }
    const std::string& GetCommonName() const { return commonName_; }
    // "Administrator" for a master operator, "Operator" otherwise.
    const std::string& GetType() const { return type_; }
    const std::string& GetDatabaseName() const { return databaseName_; }
    // "actions=Enable": the operator may create custom content.
    bool CanCreateCustomContent() const { return actionsEnabled_; }
    // No other entry read before or after has the same common name and type
    // among those that are not database-identified.
    bool IsUnique() const { return unique_; }
    // "dbis=true".
    bool IsDatabaseIdentified() const { return databaseIdentified_; }
    bool IsMaster() const { return type_ == "Administrator"; }

    void ClearUnique() { unique_ = false; }

    bool operator==(const MastheadOperator&) const = default;

private:
    std::uint32_t sequenceNumber_ = 0;
    std::string commonName_;
    std::string type_;
    std::string databaseName_;
    bool actionsEnabled_ = false;
    bool unique_ = true;
    bool databaseIdentified_ = false;
};

// The process-wide empty entry.
const MastheadOperator& GetEmptyMastheadOperator();

class MastheadOperatorList {
public:
    MastheadOperatorList() = default;

    // Reads the body of an "operator-list" part. The text must begin with
    // "version=2" directly followed by a line end, or the list stays empty.
    // An entry is kept only when its seq is above 0 and its cn, type, dbname
    // and actions are not empty. A new entry that is not database-identified
    // clears the unique flag of itself and of every earlier such entry with
    // the same common name and type.
    static MastheadOperatorList Parse(ConstData text);

    // Appends an entry as read (the uniqueness rule applied).
    void Add(MastheadOperator entry);

    std::size_t GetCount() const { return operators_.size(); }
    bool IsEmpty() const { return operators_.empty(); }
    // BadOperatorIndex beyond the end.
    const MastheadOperator& GetAt(std::size_t index) const;
    const std::vector<MastheadOperator>& GetOperators() const { return operators_; }

    // The entry whose database name equals the name with ASCII case
    // ignored, else the shared empty entry.
    const MastheadOperator& FindByDatabaseName(ConstData name) const;
    bool ContainsDatabaseName(ConstData name) const;
    bool HasDatabaseName(ConstData name) const { return ContainsDatabaseName(name); }
    // The entry with the sequence number, else the shared empty entry.
    const MastheadOperator& FindBySequenceNumber(std::uint32_t sequenceNumber) const;

    bool operator==(const MastheadOperatorList&) const = default;

private:
    std::vector<MastheadOperator> operators_;
};

// The value encoding of the operator lines: "%", ":" and "=" become "%"
// and two lower-case hexadecimal digits; DecodeOperatorListField reverses
// any "%" and two hexadecimal digits.
std::string EncodeOperatorListField(ConstData text);
std::string DecodeOperatorListField(ConstData text);
