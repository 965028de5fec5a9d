#pragma once
// Owning holders of OpenSSL objects. Certificates, revocation lists, keys and
// stores are reference counted by OpenSSL: copying a holder takes a new
// reference ("duplicate"), and the last holder frees the object. Stacks hold
// a reference to each element. Signed-data structures have no reference
// count: copying one duplicates it.

#include <cstddef>
#include <utility>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

// The freeing functions of the holders; each ignores null.
void FreeX509(X509* certificate);
void FreeX509Stack(STACK_OF(X509) * stack);
void FreeEVPKey(EVP_PKEY* key);
void FreeX509CRL(X509_CRL* list);
void FreeX509CRLStack(STACK_OF(X509_CRL) * stack);
void FreeX509Store(X509_STORE* store);
void FreePKCS7(PKCS7* message);
void FreeBIO(BIO* bio);

// A counted reference to an OpenSSL object.
template <class T, void (*Free)(T*), int (*UpRef)(T*)>
class OpenSSLReference {
public:
    OpenSSLReference() = default;
    // Takes over the caller's reference.
    explicit OpenSSLReference(T* owned) noexcept : object_(owned) {}
    OpenSSLReference(const OpenSSLReference& other) noexcept : object_(other.object_) {
        if (object_ != nullptr) UpRef(object_);
    }
    OpenSSLReference(OpenSSLReference&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    OpenSSLReference& operator=(OpenSSLReference other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~OpenSSLReference() { Free(object_); }

    // A new reference to an object the caller keeps its own reference to.
    static OpenSSLReference Share(T* borrowed) noexcept {
        if (borrowed != nullptr) UpRef(borrowed);
        return OpenSSLReference(borrowed);
    }

    T* Get() const noexcept { return object_; }
    T* Release() noexcept { return std::exchange(object_, nullptr); }
    void Reset(T* owned = nullptr) noexcept { OpenSSLReference(owned).Swap(*this); }
    void Swap(OpenSSLReference& other) noexcept { std::swap(object_, other.object_); }
    // A new reference to the same object.
    OpenSSLReference Duplicate() const noexcept { return *this; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// A sole owner of an OpenSSL object that has no reference count.
template <class T, void (*Free)(T*)>
class OpenSSLOwner {
public:
    OpenSSLOwner() = default;
    explicit OpenSSLOwner(T* owned) noexcept : object_(owned) {}
    OpenSSLOwner(const OpenSSLOwner&) = delete;
    OpenSSLOwner& operator=(const OpenSSLOwner&) = delete;
    OpenSSLOwner(OpenSSLOwner&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    OpenSSLOwner& operator=(OpenSSLOwner&& other) noexcept {
        OpenSSLOwner(std::move(other)).Swap(*this);
        return *this;
    }
    ~OpenSSLOwner() { Free(object_); }

    T* Get() const noexcept { return object_; }
    T* Release() noexcept { return std::exchange(object_, nullptr); }
    void Reset(T* owned = nullptr) noexcept { OpenSSLOwner(owned).Swap(*this); }
    void Swap(OpenSSLOwner& other) noexcept { std::swap(object_, other.object_); }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

using AutoX509 = OpenSSLReference<X509, FreeX509, X509_up_ref>;
using AutoX509CRL = OpenSSLReference<X509_CRL, FreeX509CRL, X509_CRL_up_ref>;
using AutoEVPKey = OpenSSLReference<EVP_PKEY, FreeEVPKey, EVP_PKEY_up_ref>;
using AutoX509Store = OpenSSLReference<X509_STORE, FreeX509Store, X509_STORE_up_ref>;
using AutoBIO = OpenSSLOwner<BIO, FreeBIO>;

// A signed-data structure; copies are duplicates (DuplicatePKCS7Failed).
class AutoPKCS7 {
public:
    AutoPKCS7() = default;
    explicit AutoPKCS7(PKCS7* owned) noexcept : message_(owned) {}
    AutoPKCS7(const AutoPKCS7& other);
    AutoPKCS7(AutoPKCS7&& other) noexcept : message_(std::exchange(other.message_, nullptr)) {}
    AutoPKCS7& operator=(AutoPKCS7 other) noexcept {
        std::swap(message_, other.message_);
        return *this;
    }
    ~AutoPKCS7() { FreePKCS7(message_); }

    PKCS7* Get() const noexcept { return message_; }
    PKCS7* Release() noexcept { return std::exchange(message_, nullptr); }
    explicit operator bool() const noexcept { return message_ != nullptr; }

private:
    PKCS7* message_ = nullptr;
};

// A stack of certificates holding a reference to each. The constructor makes
// an empty stack (CreateX509StackFailed); copies hold new references to the
// same certificates.
class AutoX509Stack {
public:
    AutoX509Stack();
    // Takes over a stack and the references it holds.
    static AutoX509Stack Adopt(STACK_OF(X509) * owned);
    // A new stack with a new reference to each certificate of a borrowed one
    // (null gives an empty stack).
    static AutoX509Stack CopyOf(const STACK_OF(X509) * borrowed);

    AutoX509Stack(const AutoX509Stack& other);
    AutoX509Stack(AutoX509Stack&& other) noexcept;
    AutoX509Stack& operator=(AutoX509Stack other) noexcept {
        std::swap(stack_, other.stack_);
        return *this;
    }
    ~AutoX509Stack();

    // Appends the certificate and takes a reference of its own
    // (PushX509Failed on failure).
    void Push(X509* certificate);
    void Push(const AutoX509& certificate) { Push(certificate.Get()); }
    // Appends every certificate of another stack.
    void Append(const STACK_OF(X509) * other);
    void Append(const AutoX509Stack& other) { Append(other.Get()); }
    // Appends the certificate unless an equal one (X509_cmp) is held.
    bool PushUnique(X509* certificate);

    std::size_t Size() const;
    bool IsEmpty() const { return Size() == 0; }
    // A borrowed certificate; null beyond the end.
    X509* At(std::size_t index) const;
    // Counting from the other end: FromEnd(0) is the last certificate.
    X509* FromEnd(std::size_t index) const { return index < Size() ? At(Size() - 1 - index) : nullptr; }
    bool Contains(const X509* certificate) const;
    void Clear();

    STACK_OF(X509) * Get() const noexcept { return stack_; }
    // A new stack holding new references (what "duplicate" hands out).
    AutoX509Stack Duplicate() const { return *this; }

private:
    struct AdoptTag {};
    AutoX509Stack(STACK_OF(X509) * owned, AdoptTag) noexcept : stack_(owned) {}

    STACK_OF(X509) * stack_ = nullptr;
};

// The same for revocation lists.
class AutoX509CRLStack {
public:
    AutoX509CRLStack();
    AutoX509CRLStack(const AutoX509CRLStack& other);
    AutoX509CRLStack(AutoX509CRLStack&& other) noexcept;
    AutoX509CRLStack& operator=(AutoX509CRLStack other) noexcept {
        std::swap(stack_, other.stack_);
        return *this;
    }
    ~AutoX509CRLStack();

    void Push(X509_CRL* list);
    void Push(const AutoX509CRL& list) { Push(list.Get()); }
    std::size_t Size() const;
    bool IsEmpty() const { return Size() == 0; }
    X509_CRL* At(std::size_t index) const;

    STACK_OF(X509_CRL) * Get() const noexcept { return stack_; }

private:
    STACK_OF(X509_CRL) * stack_ = nullptr;
};
