/*
 * Frees, copies and fills the OpenSSL holders. A stack holder owns its OpenSSL stack and one
 * reference to each element: Push takes that reference and the destructor gives it back. Appending
 * and copying go through Push, so the elements are shared, not cloned. A moved-from holder has a
 * null stack, which Size reads as empty and the next Push replaces with a new one.
 */
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"

void FreeX509(X509* certificate) {
    if (certificate != nullptr) X509_free(certificate);
}

void FreeX509Stack(STACK_OF(X509) * stack) {
    // Drops the reference to each element and then frees the stack itself; sk_X509_free alone
    // would leave those references held.
    if (stack != nullptr) sk_X509_pop_free(stack, X509_free);
}

void FreeEVPKey(EVP_PKEY* key) {
    if (key != nullptr) EVP_PKEY_free(key);
}

void FreeX509CRL(X509_CRL* list) {
    if (list != nullptr) X509_CRL_free(list);
}

void FreeX509CRLStack(STACK_OF(X509_CRL) * stack) {
    if (stack != nullptr) sk_X509_CRL_pop_free(stack, X509_CRL_free);
}

void FreeX509Store(X509_STORE* store) {
    if (store != nullptr) X509_STORE_free(store);
}

void FreePKCS7(PKCS7* message) {
    if (message != nullptr) PKCS7_free(message);
}

void FreeBIO(BIO* bio) {
    // Frees the whole chain linked behind this BIO, so a BIO further down must not have an owner
    // of its own.
    if (bio != nullptr) BIO_free_all(bio);
}

AutoPKCS7::AutoPKCS7(const AutoPKCS7& other) {
    if (other.message_ != nullptr) {
        message_ = RequireOpenSSLPointer<DuplicatePKCS7Failed>(PKCS7_dup(other.message_));
    }
}

// ---- AutoX509Stack ----

AutoX509Stack::AutoX509Stack() {
    OpenSSLInitializer::Instance();
    stack_ = RequireOpenSSLPointer<CreateX509StackFailed>(sk_X509_new_null());
}

AutoX509Stack AutoX509Stack::Adopt(STACK_OF(X509) * owned) {
    if (owned == nullptr) return AutoX509Stack();
    return AutoX509Stack(owned, AdoptTag{});
}

AutoX509Stack AutoX509Stack::CopyOf(const STACK_OF(X509) * borrowed) {
    AutoX509Stack copy;
    copy.Append(borrowed);
    return copy;
}

// The delegated constructor has finished before Append runs, so if a Push throws, the destructor
// still frees the references taken so far.
AutoX509Stack::AutoX509Stack(const AutoX509Stack& other) : AutoX509Stack() { Append(other.stack_); }

AutoX509Stack::AutoX509Stack(AutoX509Stack&& other) noexcept : stack_(std::exchange(other.stack_, nullptr)) {}

AutoX509Stack::~AutoX509Stack() { FreeX509Stack(stack_); }

void AutoX509Stack::Push(X509* certificate) {
    if (stack_ == nullptr) stack_ = RequireOpenSSLPointer<CreateX509StackFailed>(sk_X509_new_null());
    if (certificate == nullptr) ThrowOpenSSLFailure<PushX509Failed>();
    // The reference is taken before the push, so a stored pointer is already counted. If the push
    // fails, X509_free gives it back and the caller's own reference is untouched.
    X509_up_ref(certificate);
    if (sk_X509_push(stack_, certificate) <= 0) {
        X509_free(certificate);
        ThrowOpenSSLFailure<PushX509Failed>();
    }
}

void AutoX509Stack::Append(const STACK_OF(X509) * other) {
    if (other == nullptr) return;
    // The count is read once, so appending a stack to itself ends: with 2 certificates, i takes 0
    // and 1 and the size becomes 4.
    const int count = sk_X509_num(other);
    for (int i = 0; i < count; ++i) Push(sk_X509_value(other, i));
}

bool AutoX509Stack::PushUnique(X509* certificate) {
    // Null is never contained, so it goes on to Push, which throws PushX509Failed.
    if (Contains(certificate)) return false;
    Push(certificate);
    return true;
}

std::size_t AutoX509Stack::Size() const {
    if (stack_ == nullptr) return 0;
    const int count = sk_X509_num(stack_);
    // The clamp keeps a negative count from turning into a huge size_t.
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

X509* AutoX509Stack::At(std::size_t index) const {
    // Comparing with Size also covers a null stack and keeps the index within int for the cast.
    if (index >= Size()) return nullptr;
    return sk_X509_value(stack_, static_cast<int>(index));
}

bool AutoX509Stack::Contains(const X509* certificate) const {
    if (certificate == nullptr) return false;
    for (std::size_t i = 0; i < Size(); ++i) {
        // X509_cmp compares contents, not addresses, so a separately parsed copy of a certificate
        // counts as held.
        if (X509_cmp(At(i), certificate) == 0) return true;
    }
    return false;
}

// Empties the stack but keeps it allocated, so a pointer from Get stays valid while one from At
// may not.
void AutoX509Stack::Clear() {
    if (stack_ == nullptr) return;
    while (sk_X509_num(stack_) > 0) X509_free(sk_X509_pop(stack_));
}

// ---- AutoX509CRLStack ----

AutoX509CRLStack::AutoX509CRLStack() {
    OpenSSLInitializer::Instance();
    stack_ = RequireOpenSSLPointer<CreateX509CRLStackFailed>(sk_X509_CRL_new_null());
}

AutoX509CRLStack::AutoX509CRLStack(const AutoX509CRLStack& other) : AutoX509CRLStack() {
    for (std::size_t i = 0; i < other.Size(); ++i) Push(other.At(i));
}

AutoX509CRLStack::AutoX509CRLStack(AutoX509CRLStack&& other) noexcept : stack_(std::exchange(other.stack_, nullptr)) {}

AutoX509CRLStack::~AutoX509CRLStack() { FreeX509CRLStack(stack_); }

void AutoX509CRLStack::Push(X509_CRL* list) {
    if (stack_ == nullptr) stack_ = RequireOpenSSLPointer<CreateX509CRLStackFailed>(sk_X509_CRL_new_null());
    if (list == nullptr) ThrowOpenSSLFailure<PushX509CRLFailed>();
    X509_CRL_up_ref(list);
    if (sk_X509_CRL_push(stack_, list) <= 0) {
        X509_CRL_free(list);
        ThrowOpenSSLFailure<PushX509CRLFailed>();
    }
}

std::size_t AutoX509CRLStack::Size() const {
    if (stack_ == nullptr) return 0;
    const int count = sk_X509_CRL_num(stack_);
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// The result is borrowed: a caller that needs it beyond the holder's life must take its own
// reference.
X509_CRL* AutoX509CRLStack::At(std::size_t index) const {
    if (index >= Size()) return nullptr;
    return sk_X509_CRL_value(stack_, static_cast<int>(index));
}
