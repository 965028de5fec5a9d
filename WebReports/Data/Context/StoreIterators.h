#pragma once
// How pages walk the stores of every database session: a cursor knows one
// kind of store inside one session; a handle (WebReportsIterator) walks the
// sessions in ascending database ID, skips the databases the page's filters
// exclude or whose needed stores are still loading, and stands only on items
// the user may see. Handles come only from the data context's factories
// (WebReports/Data/StoreWalks); callers loop until the handle equals an end handle.
//
// A handle holds a read hold on the sessions lock for its whole life (shared
// by its copies), so no session is dropped under it. Copies share the
// cursor, so advancing one copy moves the cursor of all.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "WebReports/Data/Context/SessionsSnapshot.h"

class WebReportsDataContext;
class WebReportsSession;

// The cursor contract. T is the item a cursor yields, K the key it is sought
// by (and, for the walks over one object's results, the scope of the walk).
template <typename T, typename K>
class webreports_iterator_interface {
public:
    using Item = T;
    using Key = K;

    webreports_iterator_interface() = default;
    webreports_iterator_interface(const webreports_iterator_interface&) = delete;
    webreports_iterator_interface& operator=(const webreports_iterator_interface&) = delete;
    virtual ~webreports_iterator_interface() = default;

    // Binds to the session's store and stands on the first item of the walk.
    virtual void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                       const K& key) = 0;
    // Sets the flag of each store the cursor reads.
    virtual void Mark(StoreLoadFlags& flags) const = 0;
    // Both cursors stand on the same element.
    virtual bool Equals(const webreports_iterator_interface& other) const = 0;
    virtual void Next() = 0;
    virtual bool AtEnd() const = 0;
    virtual bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                                 const K& key) = 0;
    virtual const T& Current() const = 0;
    // Binds to the session's store and stands on the item of the key, or at
    // the end.
    virtual void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                      const K& key) = 0;
};

// The pieces of the data context a handle needs (defined with the context).
bool TakeSessionsForIterator(WebReportsDataContext& context, SessionsSnapshot& snapshot);
bool IsDatabaseUsableForIterator(WebReportsDataContext& context, std::int32_t databaseID,
                                 const StoreLoadFlags& required);

template <typename Interface>
class WebReportsIterator {
public:
    using Item = typename Interface::Item;
    using Key = typename Interface::Key;

    // An end handle: no hold, no cursor.
    WebReportsIterator() = default;

    // The four ways a factory positions a handle.
    static WebReportsIterator BeginOverAll(WebReportsDataContext& context, std::shared_ptr<Interface> cursor, Key key) {
        WebReportsIterator handle(context, std::move(cursor), std::move(key));
        if (handle.TakeSessions()) handle.PositionFrom(handle.snapshot_.sessions->begin());
        return handle;
    }
    static WebReportsIterator FindOverAll(WebReportsDataContext& context, std::shared_ptr<Interface> cursor, Key key) {
        WebReportsIterator handle(context, std::move(cursor), std::move(key));
        if (!handle.TakeSessions()) return handle;
        for (auto entry = handle.snapshot_.sessions->begin(); entry != handle.snapshot_.sessions->end(); ++entry) {
            if (!handle.IsUsable(entry->first)) continue;
            handle.cursor_->Seek(context, entry->first, *entry->second, handle.key_);
            if (!handle.cursor_->AtEnd() &&
                handle.cursor_->IsVisibleToUser(context, entry->first, *entry->second, handle.key_)) {
                handle.position_ = entry;
                handle.atEnd_ = false;
                return handle;
            }
        }
        return handle;
    }
    static WebReportsIterator BeginInDatabase(WebReportsDataContext& context, std::shared_ptr<Interface> cursor,
                                              Key key, std::int32_t databaseID) {
        WebReportsIterator handle(context, std::move(cursor), std::move(key));
        if (!handle.TakeSessions()) return handle;
        const auto entry = handle.snapshot_.sessions->find(databaseID);
        if (entry == handle.snapshot_.sessions->end() || !handle.IsUsable(databaseID)) return handle;
        handle.position_ = entry;
        handle.atEnd_ = false;
        handle.cursor_->Begin(context, entry->first, *entry->second, handle.key_);
        if (handle.cursor_->AtEnd() ||
            !handle.cursor_->IsVisibleToUser(context, entry->first, *entry->second, handle.key_))
            handle.Advance();
        return handle;
    }
    static WebReportsIterator FindInDatabase(WebReportsDataContext& context, std::shared_ptr<Interface> cursor, Key key,
                                             std::int32_t databaseID) {
        WebReportsIterator handle(context, std::move(cursor), std::move(key));
        if (!handle.TakeSessions()) return handle;
        const auto entry = handle.snapshot_.sessions->find(databaseID);
        if (entry == handle.snapshot_.sessions->end() || !handle.IsUsable(databaseID)) return handle;
        handle.cursor_->Seek(context, entry->first, *entry->second, handle.key_);
        if (!handle.cursor_->AtEnd() &&
            handle.cursor_->IsVisibleToUser(context, entry->first, *entry->second, handle.key_)) {
            handle.position_ = entry;
            handle.atEnd_ = false;
        }
        return handle;
    }

    bool AtEnd() const { return atEnd_; }
    const Item& Current() const { return cursor_->Current(); }
    const Item& operator*() const { return cursor_->Current(); }
    const Item* operator->() const { return &cursor_->Current(); }
    Interface& GetCursor() const { return *cursor_; }
    // The database of the current position; -1 at the end.
    std::int32_t GetDatabaseID() const { return atEnd_ ? -1 : position_->first; }
    WebReportsSession& GetSession() const { return *position_->second; }
    const Key& GetKey() const { return key_; }
    // Gives up the rest of the current database: the next advance moves to
    // the next usable database.
    void SkipDatabase() { skipDatabase_ = true; }

    // The next visible item of this database, else the first of a later
    // usable one; at the end nothing.
    WebReportsIterator& Advance() {
        if (atEnd_) return *this;
        for (;;) {
            if (!cursor_->AtEnd() && !skipDatabase_) cursor_->Next();
            if (cursor_->AtEnd() || skipDatabase_) {
                skipDatabase_ = false;
                auto next = position_;
                PositionFrom(++next);
                return *this;
            }
            if (cursor_->IsVisibleToUser(*context_, position_->first, *position_->second, key_)) return *this;
        }
    }
    WebReportsIterator& operator++() { return Advance(); }
    WebReportsIterator PostIncrement() {
        WebReportsIterator copy = *this;
        Advance();
        return copy;
    }

    // Equal when both are at the end, or both stand on the same session entry
    // with the same cursor object.
    friend bool operator==(const WebReportsIterator& a, const WebReportsIterator& b) {
        if (a.atEnd_ || b.atEnd_) return a.atEnd_ && b.atEnd_;
        return a.position_ == b.position_ && a.cursor_ == b.cursor_;
    }
    // Handles of two walks are equal only when both are at the end, so any
    // end handle ends any walk.
    template <typename Other>
    requires(!std::is_same_v<Other, Interface>) bool operator==(const WebReportsIterator<Other>& other) const {
        return atEnd_ && other.AtEnd();
    }

private:
    WebReportsIterator(WebReportsDataContext& context, std::shared_ptr<Interface> cursor, Key key)
        : context_(&context), key_(std::move(key)), cursor_(std::move(cursor)) {}

    bool TakeSessions() { return TakeSessionsForIterator(*context_, snapshot_) && snapshot_.sessions != nullptr; }

    bool IsUsable(std::int32_t databaseID) const {
        StoreLoadFlags flags{};
        cursor_->Mark(flags);
        return IsDatabaseUsableForIterator(*context_, databaseID, flags);
    }

    // Stands on the first visible item of the first usable database from the
    // entry on; at the end when there is none.
    void PositionFrom(SessionMap::const_iterator entry) {
        for (; entry != snapshot_.sessions->end(); ++entry) {
            if (!IsUsable(entry->first)) continue;
            position_ = entry;
            atEnd_ = false;
            cursor_->Begin(*context_, entry->first, *entry->second, key_);
            if (!cursor_->AtEnd() && cursor_->IsVisibleToUser(*context_, entry->first, *entry->second, key_)) return;
            Advance();
            return;
        }
        atEnd_ = true;
    }

    WebReportsDataContext* context_ = nullptr;
    SessionsSnapshot snapshot_;
    SessionMap::const_iterator position_{};
    Key key_{};
    std::shared_ptr<Interface> cursor_;
    bool atEnd_ = true;
    bool skipDatabase_ = false;
};
