/*
 * Runs ValidateXMLWithSchema on real files, with a small schema written to a temporary folder for
 * each test. The tests cover accepted content, the position and text reported for rejected
 * content, schemas that cannot be loaded, and external entities with the option off and on.
 * Content errors and schema errors are expected as different exception types.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/XML/XMLErrors.h"
#include "Sharewell/XML/XMLSchemaValidation.h"

namespace {

// A Wizard needs at least one Page, since minOccurs defaults to 1, and each Page needs a Name. The
// tests below break one of these rules or the XML syntax itself.
const char kSchema[] = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="Wizard">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Page" maxOccurs="unbounded">
          <xs:complexType>
            <xs:attribute name="Name" type="xs:string" use="required"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

class XMLSchemaValidationTest : public ::testing::Test {
protected:
    // Must stay the first member: the two below are initialised from it, and members are
    // initialised in declaration order.
    test_support::TemporaryFolder temporary_{"xml-schema"};
    const std::string folder_ = temporary_.Path();
    const std::string schema_ = temporary_.Write("wizard.xsd", kSchema);
};

TEST_F(XMLSchemaValidationTest, ValidContentPasses) {
    EXPECT_NO_THROW(ValidateXMLWithSchema(ConstData("<Wizard><Page Name=\"a\"/><Page Name=\"b\"/></Wizard>"), schema_));
}

// The count excludes Name: 2 gives a Page with Name, a0 and a1. The numbered names differ, so no
// attribute is a duplicate.
std::string WizardPageWithAttributes(std::size_t count) {
    std::string tag = "<Page Name=\"a\"";
    for (std::size_t i = 0; i < count; ++i) tag += " a" + std::to_string(i) + "=\"\"";
    return tag + "/>";
}

TEST_F(XMLSchemaValidationTest, InvalidContentNamesReasonLineAndText) {
    struct BadCase {
        std::string content;
        int line;
        std::string sourceLine;
    };
    const BadCase cases[] = {
        // Well-formed, but a Page lacks its required attribute.
        {"<Wizard>\r\n<Page Name=\"a\"/>\r\n<Page/>\r\n</Wizard>", 3, "<Page/>"},
        // Wrong document element.
        {"<Other/>", 1, "<Other/>"},
        // Not well-formed.
        {"<Wizard>\n<Page Name=\"a\">\n</Wizard>", 3, "</Wizard>"},
        // An element with more attributes than any reader takes.
        {"<Wizard>\n" + WizardPageWithAttributes(160000) + "\n</Wizard>", 2, WizardPageWithAttributes(160000)},
    };
    // A try block is used because the exception's fields are checked too. ADD_FAILURE does not
    // stop the test, so the remaining cases still run.
    for (const auto& c : cases) {
        try {
            ValidateXMLWithSchema(ConstData(c.content), schema_);
            ADD_FAILURE() << "no error for " << c.content;
        } catch (const XMLValidationError& error) {
            EXPECT_EQ(error.GetLine(), c.line) << c.content;
            EXPECT_EQ(error.GetSourceLine(), c.sourceLine) << c.content;
            EXPECT_FALSE(error.GetReason().empty());
        }
    }
    EXPECT_THROW(ValidateXMLWithSchema(ConstData(""), schema_), XMLValidationError);
}

TEST_F(XMLSchemaValidationTest, UnreadableSchemaRaisesSchemaError) {
    EXPECT_THROW(ValidateXMLWithSchema(ConstData("<Wizard/>"), folder_ + "/missing.xsd"), XMLSchemaError);
    const std::string broken = folder_ + "/broken.xsd";
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the validator opens it. The xs:schema element is left unclosed, so the file is not
    // well-formed.
    std::ofstream(broken) << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/>";
    EXPECT_THROW(ValidateXMLWithSchema(ConstData("<Wizard/>"), broken), XMLSchemaError);
}

TEST_F(XMLSchemaValidationTest, ExternalEntitiesOnlyWhenAsked) {
    const std::string page = folder_ + "/page.xml";
    std::ofstream(page) << "<Page Name=\"from-file\"/>";
    // The Wizard needs a Page, and only the external entity supplies one.
    const std::string content =
        "<!DOCTYPE Wizard [<!ENTITY p SYSTEM \"file://" + page + "\"><!ENTITY q \"\">]><Wizard>&q;&p;</Wizard>";
    // The same content is used twice, so only the option can change the outcome. The internal
    // entity q expands to nothing and adds no text to the Wizard.
    EXPECT_THROW(ValidateXMLWithSchema(ConstData(content), schema_), XMLValidationError);
    EXPECT_NO_THROW(ValidateXMLWithSchema(ConstData(content), schema_, {.resolveExternals = true}));
}

}  // namespace
