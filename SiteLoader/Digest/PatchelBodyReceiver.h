#pragma once
// The message part of a Patchel is HTML in which the authoring tools mark
// the message text, an optional footer and the descriptions of the actions
// with their links. The receiver collects the body and, at its end, stores
// those pieces as named fields of the Patchel's object; include comments
// are expanded first, from the site's data folder only. A body that cannot
// be taken apart is stored whole as "Body".

#include <optional>
#include <string>
#include <vector>

#include "Database/Objects/DatabaseObject.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Files/FileLocation.h"

struct ActionLink {
    std::string target;
    std::string prelink;
    std::string link;
    std::string postlink;
};

// The text between the first pair of message markers; none without one.
std::optional<std::string> ExtractMessageHTML(const std::string& text);
// Every prelink, href, link and postlink group in order, each search going
// on where the last match ended.
std::vector<ActionLink> ExtractActionLinks(const std::string& text);
// The text between the first pair of footer markers; "" without one.
std::string ExtractFooterHTML(const std::string& text);

// Stores the pieces of the (expanded) body into the object: true when the
// message markers were found, false when the body is to be stored whole
// (no markers, or an include comment that cannot be expanded: missing,
// outside the folder, or expanding without end).
bool ParseMessageHTML(const std::string& body, const FileLocation& siteDataFolder, DatabaseObject& record);

class PatchelBodyReceiver : public DataReceiver {
public:
    // The Patchel being read and its site's data folder, before each body.
    void SetTarget(DatabaseObject& record, const FileLocation& siteDataFolder) {
        record_ = &record;
        folder_ = siteDataFolder;
    }

    void Begin() override { text_.clear(); }
    void Receive(ConstData data) override { text_.append(data.begin, data.size()); }
    // Stores the pieces, or the whole body as "Body".
    void End() override;

private:
    DatabaseObject* record_ = nullptr;
    FileLocation folder_;
    std::string text_;
};
