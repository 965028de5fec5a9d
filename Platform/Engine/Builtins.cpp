// Built-in types with their operators and casts. They enter the registry
// like an inspector library's registrations, so parsing and evaluation treat
// both alike; they are neither counted nor removable.

#include "Platform/Engine/Builtins.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "Platform/Engine/EngineErrors.h"
#include "Platform/Engine/EngineInterface.h"
#include "Platform/Engine/Registry.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Time/Date.h"
#include "Sharewell/Time/TimeIntervalText.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Time/TimeText.h"

namespace {

constexpr std::int64_t kMicrosecondsPerDay = 86400LL * 1000000LL;

std::string_view View(const inspector_string& s) { return {s.text, s.length}; }

template <typename A, typename R, auto F>
void* UnaryAdapter(void* result, const void* operand, void*) {
    new (result) R(F(*static_cast<const A*>(operand)));
    return result;
}

template <typename A, typename B, typename R, auto F>
void* BinaryAdapter(void* result, const void* left, const void* right, void*) {
    new (result) R(F(*static_cast<const A*>(left), *static_cast<const B*>(right)));
    return result;
}

class Builder {
public:
    explicit Builder(Registry& registry) : registry_(registry) {}

    void Type(const char* name, std::size_t size, const char* baseType = "") {
        auto type = std::make_shared<TypeInfo>();
        type->name = name;
        type->size = size;
        type->baseName = baseType;
        registry_.AddType(type.get(), type, true);
    }

    template <typename A, typename B, typename R, auto F>
    void Binary(int code, const char* left, const char* right, const char* result) {
        auto entry = std::make_shared<OperatorEntry>();
        entry->code = code;
        entry->leftType = left;
        entry->rightType = right;
        entry->resultType = result;
        entry->binaryAdapter = &BinaryAdapter<A, B, R, F>;
        registry_.AddOperator(entry.get(), entry, true);
    }

    template <typename A, typename R, auto F>
    void Unary(int code, const char* operand, const char* result) {
        auto entry = std::make_shared<OperatorEntry>();
        entry->unary = true;
        entry->code = code;
        entry->leftType = operand;
        entry->resultType = result;
        entry->unaryAdapter = &UnaryAdapter<A, R, F>;
        registry_.AddOperator(entry.get(), entry, true);
    }

    template <typename A, typename R, auto F>
    void Cast(const char* name, const char* source, const char* result) {
        auto entry = std::make_shared<CastEntry>();
        entry->name = name;
        entry->sourceType = source;
        entry->resultType = result;
        entry->adapter = &UnaryAdapter<A, R, F>;
        registry_.AddCast(entry.get(), entry, true);
    }

    // =, < and <= of a type with the built-in comparisons of T.
    template <typename T>
    void Ordered(const char* type) {
        Binary<T, T, bool, [](const T& a, const T& b) { return Key(a) == Key(b); }>(kBinaryEqual, type, type,
                                                                                    "boolean");
        Binary<T, T, bool, [](const T& a, const T& b) { return Key(a) < Key(b); }>(kBinaryLess, type, type, "boolean");
        Binary<T, T, bool, [](const T& a, const T& b) { return Key(a) <= Key(b); }>(kBinaryLessOrEqual, type, type,
                                                                                    "boolean");
    }

    static std::int64_t Key(const moment& v) { return v.microseconds; }
    static std::int64_t Key(const time_interval& v) { return v.microseconds; }
    static std::int64_t Key(const inspector_date& v) { return v.dayNumber; }
    static std::int64_t Key(const time_of_day& v) { return v.microseconds; }
    static std::uint32_t Key(const ipv4_address& v) { return v.address; }
    static std::int64_t Key(const integer& v) { return v; }
    static std::string_view Key(const inspector_string& v) { return View(v); }

private:
    Registry& registry_;
};

// Integer arithmetic: overflow and division by zero give no value.
integer Add(integer a, integer b) {
    integer r;
    if (__builtin_add_overflow(a, b, &r)) throw NoSuchObject();
    return r;
}
integer Subtract(integer a, integer b) {
    integer r;
    if (__builtin_sub_overflow(a, b, &r)) throw NoSuchObject();
    return r;
}
integer Multiply(integer a, integer b) {
    integer r;
    if (__builtin_mul_overflow(a, b, &r)) throw NoSuchObject();
    return r;
}
integer Divide(integer a, integer b) {
    if (b == 0 || (b == -1 && a == std::numeric_limits<integer>::min())) throw NoSuchObject();
    return a / b;
}
integer Modulo(integer a, integer b) {
    if (b == 0) throw NoSuchObject();
    if (b == -1) return 0;
    return a % b;
}

inspector_string Concatenate(const inspector_string& a, const inspector_string& b) {
    if (a.length == 0) return b;
    if (b.length == 0) return a;
    auto* bytes = static_cast<char*>(Allocate_Inspector_Memory(a.length + b.length));
    std::memcpy(bytes, a.text, a.length);
    std::memcpy(bytes + a.length, b.text, b.length);
    return inspector_string{bytes, a.length + b.length};
}

std::string TimeOfDayText(std::int64_t microseconds) {
    std::int64_t seconds = microseconds / 1000000;
    std::int64_t fraction = microseconds % 1000000;
    TimeOfDay time = TimeOfDay::FromSeconds(seconds);
    std::string text = FormatTimeOfDay(time);
    if (fraction != 0) {
        text += '.';
        text += FormatUnsignedDecimal(static_cast<std::uint64_t>(fraction), 6);
    }
    return text;
}

std::string DateText(std::int64_t dayNumber) {
    if (dayNumber < 0 || dayNumber > 0xFFFFFFFFLL) throw NoSuchObject();
    try {
        return FormatDate(Date::FromDayNumber(static_cast<std::uint32_t>(dayNumber)));
    } catch (const DataOverflow&) {
        throw NoSuchObject();
    }
}

std::string TimeText(const moment& time) {
    try {
        return FormatInstant(AsInstant(time), 0);
    } catch (const DataOverflow&) {
        throw NoSuchObject();
    }
}

std::string AddressText(std::uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

moment ParseMoment(const inspector_string& s) {
    try {
        return AsMoment(Instant::FromZonedTime(ParseTimeAtOffset(ConstData(s.text, s.length), 0)));
    } catch (const InvalidTime&) {
        throw NoSuchObject();
    }
}

// "<start> to <end>", both times as a time is written: the text a time range
// is written as.
time_range ParseTimeRange(const inspector_string& s) {
    const std::string_view text = View(s);
    const std::size_t separator = text.find(" to ");
    if (separator == std::string_view::npos) throw NoSuchObject();
    const inspector_string start{text.data(), separator};
    const inspector_string end{text.data() + separator + 4, text.size() - separator - 4};
    return time_range{ParseMoment(start), ParseMoment(end)};
}

inspector_date ParseDate(const inspector_string& s) {
    std::string text(View(s));
    text += " 00:00:00";
    try {
        ZonedTime time = ParseTimeAtOffset(ConstData(text), 0);
        return AsInspectorDate(time.year, time.month, time.day);
    } catch (const InvalidTime&) {
        throw NoSuchObject();
    }
}

time_interval ParseInterval(const inspector_string& s) {
    try {
        return time_interval{ParseTimeInterval(ConstData(s.text, s.length)).GetMicroseconds()};
    } catch (const InvalidTimeInterval&) {
        throw NoSuchObject();
    }
}

time_of_day ParseTimeOfDayValue(const inspector_string& s) {
    try {
        return time_of_day{ParseTimeOfDay(ConstData(s.text, s.length)).GetSeconds() * 1000000LL};
    } catch (const InvalidTime&) {
        throw NoSuchObject();
    }
}

integer ParseInteger(const inspector_string& s) {
    if (s.length == 0) throw NoSuchObject();
    try {
        return ParseInt64Numeral(ConstData(s.text, s.length));
    } catch (const DebuggableException&) {
        throw NoSuchObject();
    }
}

floating_point ParseFloatingPoint(const inspector_string& s) {
    std::string text(View(s));
    if (text.empty() || text.find_first_of(" \t\r\n") != std::string::npos) throw NoSuchObject();
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) throw NoSuchObject();
    return asFloatingPoint(value);
}

bool ParseBoolean(const inspector_string& s) {
    std::string text(View(s));
    for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (text == "true") return true;
    if (text == "false") return false;
    throw NoSuchObject();
}

std::int64_t WrapDay(std::int64_t microseconds) {
    std::int64_t r = microseconds % kMicrosecondsPerDay;
    return r < 0 ? r + kMicrosecondsPerDay : r;
}

std::int64_t WholeDays(const time_interval& i) {
    if (i.microseconds % kMicrosecondsPerDay != 0) throw NoSuchObject();
    return i.microseconds / kMicrosecondsPerDay;
}

}  // namespace

inspector_string MakeEngineString(std::string_view text) {
    if (text.empty()) return inspector_string{"", 0};
    auto* bytes = static_cast<char*>(Allocate_Inspector_Memory(text.size()));
    std::memcpy(bytes, text.data(), text.size());
    return inspector_string{bytes, text.size()};
}

bool BuiltinValueText(const std::string_view typeName, const void* value, std::string& text) {
    if (typeName == "string") {
        text.assign(View(*static_cast<const inspector_string*>(value)));
    } else if (typeName == "boolean") {
        text = *static_cast<const bool*>(value) ? "True" : "False";
    } else if (typeName == "integer") {
        text = std::to_string(*static_cast<const integer*>(value));
    } else if (typeName == "floating point") {
        const auto& f = *static_cast<const floating_point*>(value);
        text = FormatRealNumeral(f.value, f.error);
    } else if (typeName == "time") {
        text = TimeText(*static_cast<const moment*>(value));
    } else if (typeName == "time interval") {
        text = FormatTimeInterval(AsTimeInterval(*static_cast<const time_interval*>(value)));
    } else if (typeName == "date") {
        text = DateText(static_cast<const inspector_date*>(value)->dayNumber);
    } else if (typeName == "time of day") {
        text = TimeOfDayText(static_cast<const time_of_day*>(value)->microseconds);
    } else if (typeName == "ipv4 address") {
        text = AddressText(static_cast<const ipv4_address*>(value)->address);
    } else if (typeName == "distinguished name") {
        const auto& name = *static_cast<const distinguished_name*>(value);
        text.assign(name.text == nullptr ? "" : name.text, name.length);
    } else if (typeName == "time range") {
        const auto& range = *static_cast<const time_range*>(value);
        text = TimeText(range.start) + " to " + TimeText(range.end);
    } else {
        return false;
    }
    return true;
}

namespace {

template <typename T, const char* Name>
inspector_string AsText(const T& value) {
    std::string text;
    BuiltinValueText(Name, &value, text);
    return MakeEngineString(text);
}

constexpr char kBoolean[] = "boolean";
constexpr char kInteger[] = "integer";
constexpr char kFloatingPoint[] = "floating point";
constexpr char kTime[] = "time";
constexpr char kTimeInterval[] = "time interval";
constexpr char kDate[] = "date";
constexpr char kTimeOfDay[] = "time of day";
constexpr char kAddress[] = "ipv4 address";
constexpr char kDistinguishedName[] = "distinguished name";
constexpr char kTimeRange[] = "time range";

}  // namespace

void RegisterBuiltins(Registry& registry) {
    Builder b(registry);
    using fp = floating_point;
    using ti = time_interval;
    using str = inspector_string;

    b.Type("boolean", sizeof(bool));
    b.Type("integer", sizeof(integer));
    b.Type("string", sizeof(inspector_string));
    b.Type("floating point", sizeof(floating_point));
    b.Type("time", sizeof(moment));
    b.Type("time interval", sizeof(time_interval));
    b.Type("date", sizeof(inspector_date));
    b.Type("time of day", sizeof(time_of_day));
    b.Type("ipv4 address", sizeof(ipv4_address));
    b.Type("distinguished name", sizeof(distinguished_name));
    b.Type("time range", sizeof(time_range));
    // Text known to be UTF-8 (what XML forms are written in): a string in
    // every other respect.
    b.Type("utf8 string", sizeof(inspector_string), "string");

    // boolean
    b.Binary<bool, bool, bool, [](bool x, bool y) { return x == y; }>(kBinaryEqual, "boolean", "boolean", "boolean");
    b.Cast<bool, str, AsText<bool, kBoolean>>("string", "boolean", "string");
    b.Cast<str, bool, ParseBoolean>("boolean", "string", "boolean");

    // integer
    b.Binary<integer, integer, integer, Add>(kBinaryPlus, "integer", "integer", "integer");
    b.Binary<integer, integer, integer, Subtract>(kBinaryMinus, "integer", "integer", "integer");
    b.Binary<integer, integer, integer, Multiply>(kBinaryTimes, "integer", "integer", "integer");
    b.Binary<integer, integer, integer, Divide>(kBinaryDivide, "integer", "integer", "integer");
    b.Binary<integer, integer, integer, Modulo>(kBinaryModulo, "integer", "integer", "integer");
    b.Unary<integer, integer, [](integer x) { return Subtract(0, x); }>(kUnaryMinus, "integer", "integer");
    b.Ordered<integer>("integer");
    b.Cast<integer, str, AsText<integer, kInteger>>("string", "integer", "string");
    b.Cast<str, integer, ParseInteger>("integer", "string", "integer");
    b.Cast<integer, fp, [](integer x) { return asFloatingPoint(x); }>("floating point", "integer", "floating point");

    // string
    b.Binary<str, str, str, Concatenate>(kBinaryConcatenate, "string", "string", "string");
    b.Ordered<str>("string");
    b.Binary<str, str, bool, [](const str& x, const str& y) {
        return View(x).find(View(y)) != std::string_view::npos;
    }>(kBinaryContains, "string", "string", "boolean");
    b.Binary<str, str, bool, [](const str& x, const str& y) { return View(x).starts_with(View(y)); }>(
        kBinaryStartsWith, "string", "string", "boolean");
    b.Binary<str, str, bool, [](const str& x, const str& y) { return View(x).ends_with(View(y)); }>(
        kBinaryEndsWith, "string", "string", "boolean");
    b.Cast<str, str, [](const str& x) { return x; }>("string", "string", "string");

    // floating point, alone and with integers
    b.Binary<fp, fp, fp, [](const fp& x, const fp& y) { return x + y; }>(kBinaryPlus, "floating point",
                                                                         "floating point", "floating point");
    b.Binary<fp, fp, fp, [](const fp& x, const fp& y) { return x - y; }>(kBinaryMinus, "floating point",
                                                                         "floating point", "floating point");
    b.Binary<fp, fp, fp, [](const fp& x, const fp& y) { return x * y; }>(kBinaryTimes, "floating point",
                                                                         "floating point", "floating point");
    b.Binary<fp, fp, fp, [](const fp& x, const fp& y) { return x / y; }>(kBinaryDivide, "floating point",
                                                                         "floating point", "floating point");
    b.Binary<fp, integer, fp, [](const fp& x, integer y) { return x + y; }>(kBinaryPlus, "floating point", "integer",
                                                                            "floating point");
    b.Binary<fp, integer, fp, [](const fp& x, integer y) { return x - y; }>(kBinaryMinus, "floating point", "integer",
                                                                            "floating point");
    b.Binary<fp, integer, fp, [](const fp& x, integer y) { return x * y; }>(kBinaryTimes, "floating point", "integer",
                                                                            "floating point");
    b.Binary<fp, integer, fp, [](const fp& x, integer y) { return x / y; }>(kBinaryDivide, "floating point", "integer",
                                                                            "floating point");
    b.Binary<integer, fp, fp, [](integer x, const fp& y) { return asFloatingPoint(x) + y; }>(
        kBinaryPlus, "integer", "floating point", "floating point");
    b.Binary<integer, fp, fp, [](integer x, const fp& y) { return asFloatingPoint(x) - y; }>(
        kBinaryMinus, "integer", "floating point", "floating point");
    b.Binary<integer, fp, fp, [](integer x, const fp& y) { return y * x; }>(kBinaryTimes, "integer", "floating point",
                                                                            "floating point");
    b.Binary<integer, fp, fp, [](integer x, const fp& y) { return asFloatingPoint(x) / y; }>(
        kBinaryDivide, "integer", "floating point", "floating point");
    b.Unary<fp, fp, [](const fp& x) { return -x; }>(kUnaryMinus, "floating point", "floating point");
    b.Binary<fp, fp, bool, [](const fp& x, const fp& y) { return x == y; }>(kBinaryEqual, "floating point",
                                                                            "floating point", "boolean");
    b.Binary<fp, fp, bool, [](const fp& x, const fp& y) { return x < y; }>(kBinaryLess, "floating point",
                                                                           "floating point", "boolean");
    b.Binary<fp, fp, bool, [](const fp& x, const fp& y) { return x <= y; }>(kBinaryLessOrEqual, "floating point",
                                                                            "floating point", "boolean");
    b.Cast<fp, str, AsText<fp, kFloatingPoint>>("string", "floating point", "string");
    b.Cast<str, fp, ParseFloatingPoint>("floating point", "string", "floating point");

    // time and time interval
    b.Ordered<moment>("time");
    b.Binary<moment, moment, ti, [](const moment& x, const moment& y) {
        return ti{Subtract(x.microseconds, y.microseconds)};
    }>(kBinaryMinus, "time", "time", "time interval");
    b.Binary<moment, ti, moment, [](const moment& x, const ti& y) {
        return moment{Add(x.microseconds, y.microseconds)};
    }>(kBinaryPlus, "time", "time interval", "time");
    b.Binary<ti, moment, moment, [](const ti& x, const moment& y) {
        return moment{Add(x.microseconds, y.microseconds)};
    }>(kBinaryPlus, "time interval", "time", "time");
    b.Binary<moment, ti, moment, [](const moment& x, const ti& y) {
        return moment{Subtract(x.microseconds, y.microseconds)};
    }>(kBinaryMinus, "time", "time interval", "time");
    b.Cast<moment, str, AsText<moment, kTime>>("string", "time", "string");
    b.Cast<str, moment, ParseMoment>("time", "string", "time");

    b.Ordered<ti>("time interval");
    b.Binary<ti, ti, ti, [](const ti& x, const ti& y) { return ti{Add(x.microseconds, y.microseconds)}; }>(
        kBinaryPlus, "time interval", "time interval", "time interval");
    b.Binary<ti, ti, ti, [](const ti& x, const ti& y) { return ti{Subtract(x.microseconds, y.microseconds)}; }>(
        kBinaryMinus, "time interval", "time interval", "time interval");
    b.Binary<integer, ti, ti, [](integer x, const ti& y) { return x * y; }>(kBinaryTimes, "integer", "time interval",
                                                                            "time interval");
    b.Binary<ti, integer, ti, [](const ti& x, integer y) { return y * x; }>(kBinaryTimes, "time interval", "integer",
                                                                            "time interval");
    b.Binary<ti, integer, ti, [](const ti& x, integer y) { return ti{Divide(x.microseconds, y)}; }>(
        kBinaryDivide, "time interval", "integer", "time interval");
    b.Binary<ti, ti, integer, [](const ti& x, const ti& y) { return x / y; }>(kBinaryDivide, "time interval",
                                                                              "time interval", "integer");
    b.Binary<ti, ti, ti, [](const ti& x, const ti& y) { return ti{Modulo(x.microseconds, y.microseconds)}; }>(
        kBinaryModulo, "time interval", "time interval", "time interval");
    b.Unary<ti, ti, [](const ti& x) { return ti{Subtract(0, x.microseconds)}; }>(kUnaryMinus, "time interval",
                                                                                 "time interval");
    b.Cast<ti, str, AsText<ti, kTimeInterval>>("string", "time interval", "string");
    b.Cast<str, ti, ParseInterval>("time interval", "string", "time interval");

    // date
    b.Ordered<inspector_date>("date");
    b.Binary<inspector_date, inspector_date, ti, [](const inspector_date& x, const inspector_date& y) {
        return ti{Multiply(Subtract(x.dayNumber, y.dayNumber), kMicrosecondsPerDay)};
    }>(kBinaryMinus, "date", "date", "time interval");
    b.Binary<inspector_date, ti, inspector_date, [](const inspector_date& x, const ti& y) {
        return inspector_date{Add(x.dayNumber, WholeDays(y))};
    }>(kBinaryPlus, "date", "time interval", "date");
    b.Binary<inspector_date, ti, inspector_date, [](const inspector_date& x, const ti& y) {
        return inspector_date{Subtract(x.dayNumber, WholeDays(y))};
    }>(kBinaryMinus, "date", "time interval", "date");
    b.Cast<inspector_date, str, AsText<inspector_date, kDate>>("string", "date", "string");
    b.Cast<str, inspector_date, ParseDate>("date", "string", "date");

    // time of day
    b.Ordered<time_of_day>("time of day");
    b.Binary<time_of_day, time_of_day, ti, [](const time_of_day& x, const time_of_day& y) {
        return ti{x.microseconds - y.microseconds};
    }>(kBinaryMinus, "time of day", "time of day", "time interval");
    b.Binary<time_of_day, ti, time_of_day, [](const time_of_day& x, const ti& y) {
        return time_of_day{WrapDay(x.microseconds + y.microseconds % kMicrosecondsPerDay)};
    }>(kBinaryPlus, "time of day", "time interval", "time of day");
    b.Binary<time_of_day, ti, time_of_day, [](const time_of_day& x, const ti& y) {
        return time_of_day{WrapDay(x.microseconds - y.microseconds % kMicrosecondsPerDay)};
    }>(kBinaryMinus, "time of day", "time interval", "time of day");
    b.Cast<time_of_day, str, AsText<time_of_day, kTimeOfDay>>("string", "time of day", "string");
    b.Cast<str, time_of_day, ParseTimeOfDayValue>("time of day", "string", "time of day");

    // addresses, names and ranges
    b.Ordered<ipv4_address>("ipv4 address");
    b.Cast<ipv4_address, str, AsText<ipv4_address, kAddress>>("string", "ipv4 address", "string");
    b.Cast<str, ipv4_address, [](const str& x) { return AsIPAddress(x); }>("ipv4 address", "string", "ipv4 address");
    b.Binary<distinguished_name, distinguished_name, bool,
             [](const distinguished_name& x, const distinguished_name& y) {
                 return std::string_view(x.text == nullptr ? "" : x.text, x.length) ==
                        std::string_view(y.text == nullptr ? "" : y.text, y.length);
             }>(kBinaryEqual, "distinguished name", "distinguished name", "boolean");
    b.Cast<distinguished_name, str, AsText<distinguished_name, kDistinguishedName>>("string", "distinguished name",
                                                                                    "string");
    b.Cast<time_range, str, AsText<time_range, kTimeRange>>("string", "time range", "string");
    b.Cast<str, time_range, ParseTimeRange>("time range", "string", "time range");
    b.Binary<time_range, time_range, bool, [](const time_range& x, const time_range& y) {
        return x.start.microseconds == y.start.microseconds && x.end.microseconds == y.end.microseconds;
    }>(kBinaryEqual, "time range", "time range", "boolean");
}
