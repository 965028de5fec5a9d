// The places users logged in from, in the reporting database.

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTransaction.h"
#include "WebReports/Data/Db/VNTReporting/ReportingStatement.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"

std::vector<LoginPlace> WebReportsODBCDatabase::FindLoginPlaces(std::string_view name,
                                                                const std::vector<LoginPlace>& places,
                                                                std::int64_t since) {
    std::vector<LoginPlace> found;
    if (places.empty()) return found;
    std::string sql = "select Kind, Place, LastLogin from LOGIN_PLACES where Username = ? and LastLogin >= ? and (";
    for (std::size_t i = 0; i < places.size(); ++i)
        sql += i == 0 ? "(Kind = ? and Place = ?)" : " or (Kind = ? and Place = ?)";
    sql += ")";
    std::lock_guard lease(connections_);
    ReportingStatement s(*this, sql);
    s.parameters.Text(ToDatabaseText(name));
    s.parameters.BigInteger(since);
    for (const LoginPlace& place : places) {
        s.parameters.Text(place.kind);
        s.parameters.Text(place.place);
    }
    s.Execute();
    ODBCColumnReader columns(s.statement);
    while (columns.Fetch()) {
        LoginPlace place;
        place.kind = columns.Text();
        place.place = columns.Text();
        place.lastLogin = columns.BigInteger();
        found.push_back(std::move(place));
    }
    return found;
}

void WebReportsODBCDatabase::RecordLoginPlaces(std::string_view name, const std::vector<LoginPlace>& places,
                                               std::int64_t now, std::int64_t since, std::size_t keptOfEachKind,
                                               const std::vector<LoginPlaceMove>& moves) {
    std::lock_guard lease(connections_);
    ODBCTransaction transaction(GetHandle());
    // Only the name's own places move: a client that sends another user's
    // cookie and logs in under its own name takes nothing of that user's.
    for (const LoginPlaceMove& move : moves) {
        ReportingStatement moved(*this,
                                 "update LOGIN_PLACES set Place = ? where Username = ? and Kind = ? and Place = ?");
        moved.parameters.Text(move.to);
        moved.parameters.Text(ToDatabaseText(name));
        moved.parameters.Text(move.kind);
        moved.parameters.Text(move.from);
        moved.Execute();
    }
    for (const LoginPlace& place : places) {
        // Two servers may record the same place at once: the later login stays.
        ReportingStatement s(*this,
                             "insert into LOGIN_PLACES(Username, Kind, Place, LastLogin) values(?, ?, ?, ?) "
                             "on conflict (Username, Kind, Place) do update "
                             "set LastLogin = greatest(LOGIN_PLACES.LastLogin, excluded.LastLogin)");
        s.parameters.Text(ToDatabaseText(name));
        s.parameters.Text(place.kind);
        s.parameters.Text(place.place);
        s.parameters.BigInteger(now);
        s.Execute();
    }
    // The name's places are bounded, so that one account cannot grow the
    // table: the stale and then the oldest of each kind go.
    ReportingStatement prune(*this,
                             "delete from LOGIN_PLACES L using (select Kind, Place, LastLogin, row_number() over "
                             "(partition by Kind order by LastLogin desc, Place) as Latest from LOGIN_PLACES "
                             "where Username = ?) R where L.Username = ? and L.Kind = R.Kind and L.Place = R.Place "
                             "and (R.Latest > ? or R.LastLogin < ?)");
    prune.parameters.Text(ToDatabaseText(name));
    prune.parameters.Text(ToDatabaseText(name));
    prune.parameters.BigInteger(static_cast<std::int64_t>(keptOfEachKind));
    prune.parameters.BigInteger(since);
    prune.Execute();
    transaction.Commit();
}
