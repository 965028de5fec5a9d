/*
 * Settles the language of the page texts and installs a translation when the settings name one.
 * The overload without arguments collects codes from the locale variables and hands them, with the
 * shared configuration, to the other one, which fills the settings if the language is empty and
 * then decides on what they hold. That ends either in a loaded file, held in one static object
 * under a mutex, or in RunInEnglish, which is also the way out when loading fails.
 */
#include "WebReports/Base/Language/UILanguageInternal.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/RelativeLocation.h"
#include "Sharewell/Format/FormatOverrideFile.h"
#include "Sharewell/Format/FormatOverrides.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Text/DebugLog.h"

namespace {

// Language and territory to the three-letter code of the language; a
// language alone takes its first entry's code.
constexpr std::pair<const char*, const char*> kLocaleCodes[] = {
    {"en_US", "ENU"}, {"en_GB", "ENG"}, {"en_AU", "ENA"}, {"en_CA", "ENC"}, {"en_NZ", "ENZ"}, {"en_IE", "ENI"},
    {"de_DE", "DEU"}, {"de_AT", "DEA"}, {"de_CH", "DES"}, {"de_LU", "DEL"}, {"fr_FR", "FRA"}, {"fr_CA", "FRC"},
    {"fr_BE", "FRB"}, {"fr_CH", "FRS"}, {"es_ES", "ESN"}, {"es_MX", "ESM"}, {"it_IT", "ITA"}, {"it_CH", "ITS"},
    {"ja_JP", "JPN"}, {"ko_KR", "KOR"}, {"zh_CN", "CHS"}, {"zh_TW", "CHT"}, {"zh_HK", "ZHH"}, {"pt_BR", "PTB"},
    {"pt_PT", "PTG"}, {"nl_NL", "NLD"}, {"nl_BE", "NLB"}, {"sv_SE", "SVE"}, {"da_DK", "DAN"}, {"fi_FI", "FIN"},
    {"nb_NO", "NOR"}, {"pl_PL", "PLK"}, {"ru_RU", "RUS"}, {"cs_CZ", "CSY"}, {"hu_HU", "HUN"}, {"tr_TR", "TRK"},
    {"el_GR", "ELL"}, {"he_IL", "HEB"}, {"ar_SA", "ARA"},
};

// The loaded translation and its registration, made once per process and
// freed at exit in the reverse order.
struct LoadedTranslation {
    std::unique_ptr<FormatOverrideFile> table;
    std::unique_ptr<FormatOverrideRegistration> registration;
    ~LoadedTranslation() {
        // The registration was made from the table, so it has to go while the table still exists.
        registration.reset();
        table.reset();
    }
};

// Created at the first call. The callers here take TranslationLock before they ask for it, and
// keep the lock while they use the reference.
LoadedTranslation& Translation() {
    static LoadedTranslation loaded;
    return loaded;
}

std::mutex& TranslationLock() {
    static std::mutex lock;
    return lock;
}

void RunInEnglish(WebReportsConfiguration& configuration) {
    // Applied in memory only, so the stored setting stays as it is and the next start decides on
    // it again.
    configuration.ApplyReportsValueInMemory("Language", "ENU");
    LogDebugLine("WebReports running in English.");
}

}  // namespace

// Tries the full name first and the language alone second. "en_US.utf8@euro" is cut at the dot to
// "en_US", which gives "ENU"; a name without a dot or an at sign is used whole.
std::string LanguageCodeOfLocale(std::string_view locale) {
    // "language[_territory][.codeset][@modifier]"
    const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return "ENU";
    for (const auto& [key, code] : kLocaleCodes)
        if (name == key) return code;
    const std::string_view language = name.substr(0, name.find('_'));
    if (language.empty()) return std::string();
    // The order of the table rows matters here: "pt" gives "PTB" because pt_BR stands before
    // pt_PT, and a German locale with an unlisted territory gives "DEU".
    for (const auto& [key, code] : kLocaleCodes)
        if (std::string_view(key).substr(0, 2) == language && language.size() == 2) return code;
    return std::string();
}

// Appends to the list without clearing it and keeps duplicates: LC_ALL and LANG both set to de_DE
// give "DEU" twice.
void CollectSystemLanguageCodes(std::vector<std::string>& codes) {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset.
        if (value == nullptr || *value == '\0') continue;
        const std::string code = LanguageCodeOfLocale(value);
        if (code.empty()) {
            LogDebugLine(std::string("Could not get locale info: ") + variable + "=" + value);
            continue;
        }
        LogDebugLine("langCode: " + code);
        codes.push_back(code);
    }
}

bool FileExists(const std::string& path) {
    std::error_code error;
    // With the error_code argument a failed check gives false instead of an exception, so a path
    // that cannot be examined counts as missing.
    return !path.empty() && std::filesystem::exists(std::filesystem::path(path), error);
}

bool IsTranslationInstalled() {
    std::lock_guard lock(TranslationLock());
    // The registration is asked for and not the table, because a table can be loaded while its
    // registration has failed.
    return Translation().registration != nullptr;
}

void InitializeUILanguage(WebReportsConfiguration& configuration, const std::vector<std::string>& candidates) {
    if (configuration.GetLanguage().empty()) {
        // The first candidate that fits ends the search. If none does, nothing is stored and the
        // settings read below are still the old ones.
        for (const std::string& code : candidates) {
            if (code == "ENU") {
                configuration.SetReportsValue("Language", "ENU");
                configuration.SetReportsValue("XLateFile", "none");
                break;
            }
            const std::string file = "WebReports" + code + ".xlat";
            const std::string resolved = ResolveRelativeLocation(configuration.GetPath(), file.c_str()).GetSystemPath();
            if (FileExists(resolved)) {
                configuration.SetReportsValue("Language", code);
                configuration.SetReportsValue("XLateFile", resolved);
                break;
            }
        }
    }
    // Read only now, because the loop above may just have set both values.
    const std::string language = configuration.GetLanguage();
    const std::string file = configuration.GetTranslationFile();
    // Of the language codes only "none" decides by itself; otherwise the file setting does. "DEU"
    // with an empty XLateFile therefore runs in English.
    if (language == "none" || file.empty() || file == "none") {
        RunInEnglish(configuration);
        return;
    }
    LogDebugLine("WebReports running in language: " + language);
    LogDebugLine("Translation file location in registry: " + file);
    try {
        // The guard lives inside the try block, so the lock is released before the handler and
        // RunInEnglish run.
        std::lock_guard lock(TranslationLock());
        LoadedTranslation& loaded = Translation();
        // What is already loaded is kept, even if the setting names another file by now. The two
        // separate checks let a later call reuse a loaded table and retry only its registration.
        if (!loaded.table) loaded.table = std::make_unique<FormatOverrideFile>(FileLocation(file));
        if (!loaded.registration) loaded.registration = std::make_unique<FormatOverrideRegistration>(*loaded.table);
        LogDebugLine("Translation file loaded: " + file);
        return;
    } catch (...) {
        if (LogManager::IsLogEnabled("critical"))
            LogStream("critical") << "Error loading translation file: '" << file << "': " << DescribeCurrentException();
    }
    RunInEnglish(configuration);
}

void InitializeUILanguage() {
    std::vector<std::string> candidates;
    CollectSystemLanguageCodes(candidates);
    try {
        // Instance() is evaluated inside the try block, so an exception from getting the
        // configuration is handled here as well.
        InitializeUILanguage(WebReportsConfiguration::Instance(), candidates);
    } catch (...) {
        // The settings cannot be written: the server goes on in English,
        // storing nothing, and asks again at the next start.
        LogDebugLine("Could not settle the user-interface language: " + DescribeCurrentException());
    }
}
