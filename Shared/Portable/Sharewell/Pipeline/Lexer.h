#pragma once
// A small push lexer: a DataReceiver that cuts its bytes into lexemes. At the
// start of each lexeme the lexer asks ChooseLexeme for the lexeme of the first
// byte; that lexeme takes bytes while they belong to it and reports to its
// acceptor. A lexeme may run across any number of Receive calls, so the
// input may be cut anywhere.

#include <cstdint>

#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Base/DataInterfaces.h"

// Acceptors: what the lexemes report to.
class NumeralLexemeAcceptor {
public:
    virtual ~NumeralLexemeAcceptor();
    virtual void AcceptNumeral(std::uint64_t value) = 0;
    // The numeral's value is above 2^64 - 1.
    virtual void AcceptTooLargeNumeral() = 0;
};

class CharacterLexemeAcceptor {
public:
    virtual ~CharacterLexemeAcceptor();
    virtual void AcceptCharacter(char character) = 0;
};

class TextLexemeAcceptor {
public:
    virtual ~TextLexemeAcceptor();
    // A piece of the text; one text may come in several pieces.
    virtual void AcceptText(ConstData text) = 0;
    virtual void EndText() = 0;
};

class EndLexemeAcceptor {
public:
    virtual ~EndLexemeAcceptor();
    // The input begins (the lexer's Begin).
    virtual void AcceptStart() = 0;
    // The input has ended (the lexer's End, after the last lexeme was reported).
    virtual void AcceptEnd() = 0;
};

// One kind of lexeme. The lexer calls Start at the byte the lexeme was chosen
// for, then Continue with each later chunk until a call returns true, then
// Finish (also at the end of the input).
class Lexeme {
public:
    virtual ~Lexeme();
    // Takes the first byte of data (always) and then bytes while they belong
    // to the lexeme. Returns true when the lexeme is complete.
    virtual bool Start(ConstData& data) = 0;
    // Takes bytes from the front of data while they belong to the lexeme;
    // true when a byte that does not belong was met (it stays in data).
    virtual bool Continue(ConstData& data) = 0;
    // Reports the complete lexeme.
    virtual void Finish() = 0;
};

// Exactly one byte.
class CharacterLexeme : public Lexeme {
public:
    explicit CharacterLexeme(CharacterLexemeAcceptor& acceptor) : acceptor_(acceptor) {}
    bool Start(ConstData& data) override;
    bool Continue(ConstData& data) override;
    void Finish() override;

private:
    CharacterLexemeAcceptor& acceptor_;
    char character_ = 0;
};

// Decimal digits read into an unsigned 64-bit value. Past 2^64 - 1 the
// numeral is marked too large and the rest of its digits are still read.
// Chosen for a digit; a first byte that is no digit counts as 0.
class NumeralLexeme : public Lexeme {
public:
    explicit NumeralLexeme(NumeralLexemeAcceptor& acceptor) : acceptor_(acceptor) {}
    bool Start(ConstData& data) override;
    bool Continue(ConstData& data) override;
    void Finish() override;

private:
    void AddDigit(int digit);

    NumeralLexemeAcceptor& acceptor_;
    std::uint64_t value_ = 0;
    bool tooLarge_ = false;
};

// Bytes of a set, skipped without a report.
class IgnoredTextLexeme : public Lexeme {
public:
    explicit IgnoredTextLexeme(const CharacterSet& members) : members_(members) {}
    bool Start(ConstData& data) override;
    bool Continue(ConstData& data) override;
    void Finish() override {}

private:
    CharacterSet members_;
};

// Bytes of a set, reported as text pieces and then ended.
class TextLexeme : public Lexeme {
public:
    TextLexeme(const CharacterSet& members, TextLexemeAcceptor& acceptor) : members_(members), acceptor_(acceptor) {}
    bool Start(ConstData& data) override;
    bool Continue(ConstData& data) override;
    void Finish() override;

private:
    CharacterSet members_;
    TextLexemeAcceptor& acceptor_;
};

class Lexer : public DataReceiver {
public:
    explicit Lexer(EndLexemeAcceptor* endAcceptor = nullptr) : endAcceptor_(endAcceptor) {}

    void SetEndAcceptor(EndLexemeAcceptor& acceptor) { endAcceptor_ = &acceptor; }

    // Forgets a lexeme left over from earlier input and reports the start.
    void Begin() override;
    void Receive(ConstData data) override;
    // Ends and reports the current lexeme, then reports the end.
    void End() override;

protected:
    // The lexeme that starts with this byte; null skips the byte.
    virtual Lexeme* ChooseLexeme(unsigned char first) = 0;

private:
    EndLexemeAcceptor* endAcceptor_;
    Lexeme* current_ = nullptr;
};
