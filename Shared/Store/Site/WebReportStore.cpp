/*
 * Loads web-report files from the database and keeps their reports in a map by ID. The background
 * task fetches the files and posts a Complete, whose Run hands them to ProcessRefreshComplete; the
 * task itself passes the store on without changing it.
 */
#include "Store/Site/WebReportStore.h"

#include "Sharewell/Log/LogStream.h"
#include "Sharewell/XML/SimpleXMLParserPL.h"
#include "Sharewell/XML/XMLErrors.h"

std::unique_ptr<DatabaseBackgroundTask> WebReportStore::CreateRefreshTask(DatabaseConnection& connection,
                                                                          NullableID databaseID) {
    return std::make_unique<WebReportRefresh::Task>(connection, *this, databaseID);
}

bool WebReportStore::ProcessRefreshComplete(const std::vector<WebReportFile>& files) {
    // read_ tells a first refresh that finds no files from a repeated one: the first returns true,
    // an identical second one false.
    if (read_ && files == files_) return false;
    read_ = true;
    files_ = files;
    reports_.clear();
    for (const WebReportFile& file : files) {
        WebReportXMLHandler handler;
        try {
            SimpleXMLParserPL parser(handler);
            parser.Begin();
            parser.Receive(ConstData(file.Bytes));
            parser.End();
        } catch (const InvalidWebReportXMLFile&) {
            LogStream("debug") << "Invalid web report xml file in database: " << file.ID.ObjectID;
        } catch (const XMLSyntaxError&) {
            // Not XML at all: skipped like a document that breaks the
            // rules, so the files after it are still read.
            LogStream("debug") << "Invalid web report xml file in database: " << file.ID.ObjectID;
        }
        // A report enters the handler's list when its end tag is read, so a file cut off before
        // that adds nothing.
        for (WebReport report : handler.GetReports()) {
            report.id = file.ID;
            reports_.insert_or_assign(file.ID, std::move(report));
        }
    }
    return true;
}

namespace WebReportRefresh {

void Task::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    std::vector<WebReportFile> files;
    FetchWebReportFiles(connection, files, databaseID_);
    receiver.Post(std::make_unique<Complete>(store_, std::move(files)), typeid(*this));
}

}  // namespace WebReportRefresh
