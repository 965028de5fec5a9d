/*
 * Runs the validator on small documents against schema files written to a temporary folder for
 * each test. A helper turns the outcome into a string, either the exception text or "valid", so
 * the tests compare text and need no try block of their own.
 */
#include "Database/Queries/Validation/ValidateXMLContent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Database/Queries/Validation/ValidateXMLContentInternal.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

const char kSchema[] =
    "<?xml version=\"1.0\"?>\n"
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <xs:element name=\"Dashboard\">\n"
    "    <xs:complexType><xs:sequence>\n"
    "      <xs:element name=\"Title\" type=\"xs:string\"/>\n"
    "    </xs:sequence></xs:complexType>\n"
    "  </xs:element>\n"
    "</xs:schema>\n";

// A schema that accepts only the secret as the title: content that managed to
// read the secret file through an entity would pass it.
const char kSecretSchema[] =
    "<?xml version=\"1.0\"?>\n"
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <xs:element name=\"Title\"><xs:simpleType><xs:restriction base=\"xs:string\">\n"
    "    <xs:enumeration value=\"SECRET\"/>\n"
    "  </xs:restriction></xs:simpleType></xs:element>\n"
    "</xs:schema>\n";

class ValidateXMLContentTest : public testing::Test {
protected:
    void SetUp() override {
        Write("VNTOJO.xsd", kSchema);
        Write("secret.xsd", kSecretSchema);
        Write("secret.txt", "SECRET");
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = folder_ + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Only ExceptionPL becomes text; another exception type, such as a schema error, escapes and
    // fails the test.
    std::string Message(const std::string& content, const std::string& schema = "VNTOJO.xsd") {
        try {
            ValidateXMLContent(ConstData(content), FileLocation(folder_ + "/" + schema));
        } catch (const ExceptionPL& e) {
            return e.what();
        }
        return "valid";
    }

    // Declared before folder_, because members are initialized in this order and folder_ takes its
    // path from it.
    test_support::TemporaryFolder temporary_{"vnt-validate"};
    const std::string folder_ = temporary_.Path();
};

TEST_F(ValidateXMLContentTest, ValidContentPasses) {
    EXPECT_EQ(Message("<Dashboard><Title>Patches</Title></Dashboard>"), "valid");
}

TEST_F(ValidateXMLContentTest, InvalidContentNamesReasonLineAndCharacter) {
    const std::string message = Message("<Dashboard>\n<Name>x</Name>\n</Dashboard>");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(message.rfind("XML parsing error:\r\n  ", 0), 0u) << message;
    EXPECT_NE(message.find("  Line 2, Character "), std::string::npos) << message;
    EXPECT_NE(message.find(":\r\n\r\n<Name>x</Name>"), std::string::npos) << message;
    EXPECT_EQ(Message("").rfind("XML parsing error:", 0), 0u);
    EXPECT_EQ(Message("<Dashboard>").rfind("XML parsing error:", 0), 0u);
}

TEST_F(ValidateXMLContentTest, AMissingSchemaFailsFirst) {
    // The content is malformed too, so getting the schema message shows which check comes first.
    EXPECT_EQ(Message("<not xml", "missing.xsd"), "XML schema file '" + folder_ + "/missing.xsd' does not exist.");
}

TEST_F(ValidateXMLContentTest, ExternalEntitiesAreNeverRead) {
    const std::string content = "<?xml version=\"1.0\"?>\n<!DOCTYPE Title [<!ENTITY s SYSTEM \"file://" + folder_ +
                                "/secret.txt\">]>\n<Title>&s;</Title>";
    // The exact message does not matter, only that the entity was not replaced by the one title
    // the schema accepts.
    EXPECT_NE(Message(content, "secret.xsd"), "valid");
    // The control: the same schema accepts the literal text, so it does not simply refuse
    // everything.
    EXPECT_EQ(Message("<Title>SECRET</Title>", "secret.xsd"), "valid");
}

}  // namespace
