/*
 * Holds one set of computers in one of two forms and hides the switch between them. Insert starts
 * in the ordered set and moves the members into a bit vector once the index's capacity makes that
 * worthwhile; the bit positions come from the shared ComputerIndex. Iterators carry the state of
 * the form they were made in, and ToSet and Equals work through them, so they hold for both forms.
 * The bit searches rely on bits past bitCount_ being zero, which InsertDense ensures.
 */
#include "Store/Computer/ComputerGroupMembership.h"
#include "Store/Computer/ComputerGroupMembershipInternal.h"

#include <bit>

// Scans whole words from firstWord and knows no bit count, so a stray bit past the end of the set
// would be reported. A firstWord at or past the end gives -1.
std::int64_t FindFirstSetBit(const std::vector<std::uint32_t>& bits, std::size_t firstWord) {
    for (std::size_t word = firstWord; word < bits.size(); ++word)
        if (bits[word] != 0)
            return static_cast<std::int64_t>(word * 32 + static_cast<std::size_t>(std::countr_zero(bits[word])));
    return -1;
}

std::int64_t FindNextSetBit(const std::vector<std::uint32_t>& bits, std::uint32_t bitCount, std::int64_t position) {
    // The last valid position is bitCount - 1, so nothing can follow it. Returning here also keeps
    // bits[word] below in range. The comparison is signed because position may be -1, which starts
    // the search at bit 0.
    if (bitCount == 0 || position >= static_cast<std::int64_t>(bitCount) - 1) return -1;
    const std::int64_t next = position + 1;
    const std::size_t word = static_cast<std::size_t>(next / 32);
    // Clears the bits below next in its word. From position 31 next is 32, so word 1 is read with
    // the full mask; from position 34 next is 35 and bits 0 to 2 of word 1 are dropped.
    const std::uint32_t masked = bits[word] & (~0u << static_cast<unsigned>(next % 32));
    if (masked != 0) return static_cast<std::int64_t>(word * 32 + static_cast<std::size_t>(std::countr_zero(masked)));
    return FindFirstSetBit(bits, word + 1);
}

unsigned LowestSetBitPosition(std::uint32_t powerOfTwo) { return static_cast<unsigned>(std::countr_zero(powerOfTwo)); }

ComputerNumber ComputerGroupMembership::Iterator::Get() const {
    // A null index_ marks an iterator of the sparse form; the dense form turns its bit position
    // back into an ID through the index.
    if (index_ == nullptr) return *node_;
    return index_->GetComputer(static_cast<std::uint32_t>(position_));
}

void ComputerGroupMembership::Iterator::Next() {
    if (index_ == nullptr) {
        ++node_;
        return;
    }
    // Uses the bit count copied when the iterator was made, so bits added beyond it by a later
    // growth of the set are not visited. After the last member the position becomes -1, which
    // equals End.
    position_ = FindNextSetBit(*bits_, bitCount_, position_);
}

// The form is taken from this iterator alone, so both must come from the same set in the same
// form. An iterator taken before MakeDense cannot be compared with one taken after it.
bool ComputerGroupMembership::Iterator::Equals(const Iterator& other) const {
    if (index_ == nullptr) return node_ == other.node_;
    return position_ == other.position_;
}

ComputerGroupMembership::ComputerGroupMembership(ComputerIndex& index, bool sparse) : sparse_(sparse), index_(&index) {}

void ComputerGroupMembership::MakeDense() {
    sparse_ = false;
    // InsertDense counts each member again, so the size has to restart at zero. Members are
    // inserted in ID order, so those without an index yet are numbered in that order.
    size_ = 0;
    for (ComputerNumber computer : members_) InsertDense(computer);
    members_.clear();
}

std::pair<ComputerGroupMembership::Iterator, bool> ComputerGroupMembership::Insert(ComputerNumber computer) {
    // The size is tested before the insertion: with a capacity of 1024 the limit is 8, so eight
    // members stay sparse and the ninth insertion converts. Below a capacity of 128 the limit is 0
    // and the first insertion converts.
    if (sparse_ && size_ >= index_->GetCapacity() / 128) MakeDense();
    if (sparse_) {
        auto [node, inserted] = members_.insert(computer);
        if (inserted) ++size_;
        Iterator position;
        position.node_ = node;
        return {position, inserted};
    }
    const bool inserted = InsertDense(computer);
    return {Find(computer), inserted};
}

bool ComputerGroupMembership::InsertDense(ComputerNumber computer) {
    // Numbering comes first because it may enlarge the index table, whose capacity is read below.
    const std::uint32_t i = index_->GetIndex(computer);
    if (i >= bitCount_) {
        // Sizing to the table's capacity rather than to i + 1 spares a resize for each newly
        // numbered computer.
        std::size_t n = index_->GetCapacity();
        if (n < static_cast<std::size_t>(i) + 1) n = static_cast<std::size_t>(i) + 1;
        bits_.resize((n + 31) / 32, 0);
        bitCount_ = static_cast<std::uint32_t>(n);
        // Keeps the unused bits of the last word zero for the bit searches. With n = 65 there are
        // three words and the mask leaves just bit 0 of the last.
        if (n % 32 != 0) bits_.back() &= (1u << (n % 32)) - 1;
    }
    std::uint32_t& word = bits_[i / 32];
    const std::uint32_t mask = 1u << (i % 32);
    if (word & mask) return false;
    word |= mask;
    ++size_;
    return true;
}

std::uint32_t ComputerGroupMembership::Erase(ComputerNumber computer) {
    if (sparse_) {
        const std::uint32_t removed = static_cast<std::uint32_t>(members_.erase(computer));
        size_ -= removed;
        return removed;
    }
    const std::uint32_t i = index_->GetIndex(computer);
    // The index is shared, so it may have numbered computers since this vector was last sized; an
    // index past the end means the computer is not a member.
    if (i >= bitCount_) return 0;
    std::uint32_t& word = bits_[i / 32];
    const std::uint32_t mask = 1u << (i % 32);
    if (!(word & mask)) return 0;
    word &= ~mask;
    --size_;
    return 1;
}

void ComputerGroupMembership::EraseAll(const std::set<ComputerNumber>& computers) {
    for (ComputerNumber computer : computers) Erase(computer);
}

ComputerGroupMembership::Iterator ComputerGroupMembership::Find(ComputerNumber computer) const {
    if (sparse_) {
        Iterator position;
        position.node_ = members_.find(computer);
        return position;
    }
    std::uint32_t i = 0;
    // The order matters: i is valid only after FindIndex succeeds, and the word may be read only
    // when i is below bitCount_.
    if (!index_->FindIndex(computer, i) || i >= bitCount_ || !(bits_[i / 32] & (1u << (i % 32)))) return End();
    Iterator position = End();
    position.position_ = i;
    return position;
}

void ComputerGroupMembership::SetMember(ComputerNumber computer, bool member) {
    if (member)
        Insert(computer);
    else
        Erase(computer);
}

ComputerGroupMembership::Iterator ComputerGroupMembership::Begin() const {
    Iterator position;
    if (sparse_) {
        position.node_ = members_.begin();
        return position;
    }
    position.index_ = index_;
    position.bits_ = &bits_;
    position.bitCount_ = bitCount_;
    position.position_ = FindFirstSetBit(bits_, 0);
    return position;
}

ComputerGroupMembership::Iterator ComputerGroupMembership::End() const {
    Iterator position;
    if (sparse_) {
        position.node_ = members_.end();
        return position;
    }
    position.index_ = index_;
    position.bits_ = &bits_;
    position.bitCount_ = bitCount_;
    position.position_ = -1;
    return position;
}

void ComputerGroupMembership::Clear() {
    members_.clear();
    bits_.clear();
    bitCount_ = 0;
    size_ = 0;
}

void ComputerGroupMembership::Assign(const std::set<ComputerNumber>& computers) {
    Clear();
    for (ComputerNumber computer : computers) Insert(computer);
}

std::set<ComputerNumber> ComputerGroupMembership::ToSet() const {
    if (sparse_) return members_;
    std::set<ComputerNumber> result;
    for (Iterator position = Begin(); !position.Equals(End()); position.Next()) result.insert(position.Get());
    return result;
}

bool ComputerGroupMembership::Equals(const ComputerGroupMembership& other) const {
    // Unequal sizes settle the answer without a walk. The members are then compared by ID through
    // Contains, so a sparse set can equal a dense one.
    if (size_ != other.size_) return false;
    for (Iterator position = Begin(); !position.Equals(End()); position.Next())
        if (!other.Contains(position.Get())) return false;
    for (Iterator position = other.Begin(); !position.Equals(other.End()); position.Next())
        if (!Contains(position.Get())) return false;
    return true;
}

std::uint32_t ComputerGroupMembership::EstimateMemoryUse() const {
    return static_cast<std::uint32_t>(members_.size() * 20 + bitCount_ / 8);
}
