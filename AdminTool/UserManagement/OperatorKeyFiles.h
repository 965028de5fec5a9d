#pragma once
// Where a new operator's key and certificate go: publisher.pvk and
// publisher.crt in a folder the administrator names. A key there is an
// operator's only copy of it, so a run never writes over one: a folder that
// holds either file is refused before the operator is made, and a file that
// turned up meanwhile is kept (the new one goes beside it).

#include <optional>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

inline constexpr const char* kOperatorKeyFileName = "publisher.pvk";
inline constexpr const char* kOperatorCertificateFileName = "publisher.crt";

// The folder holds an operator's key or certificate already: kept, and the
// run stopped. Its text says where it is and how to go on.
class OperatorKeyKept : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// OperatorKeyKept when the folder holds publisher.pvk or publisher.crt;
// `option` names where the folder came from ("--first-administrator-keys").
void CheckOperatorKeyFolder(const FileLocation& folder, const std::string& option);

// Puts the new key and certificate into the folder. A file of the same name
// and the same content is fine; one that differs is kept, the new file is
// written beside it with ".new" added, and OperatorKeyKept names both.
void PlaceOperatorKeyFiles(const FileLocation& key, const FileLocation& certificate, const FileLocation& folder);

// The step of an operator's creation that puts its new key and certificate
// into the folder (PlaceOperatorKeyFiles), run by VNTUserManager::CreateUser
// before the operator is stored: a folder that takes no file (a full disk,
// no rights) stops the creation with nothing stored, an ExceptionPL naming
// the folder and the cause ("the disk is full"). A file that turned up
// meanwhile stops nothing: the new files lie beside it, and ThrowIfKept says
// so once the operator is made. (Before, the operator was stored first, and
// a folder that took no file left it without its key.)
class OperatorKeyPlacement {
public:
    OperatorKeyPlacement(FileLocation key, FileLocation certificate, FileLocation folder);

    void operator()();
    // OperatorKeyKept when the files went beside others that turned up.
    void ThrowIfKept() const;

private:
    FileLocation key_;
    FileLocation certificate_;
    FileLocation folder_;
    std::optional<std::string> kept_;
};
