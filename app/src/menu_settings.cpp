// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menus' options in the settings file: one table of key and field, read by loading and
// by saving alike, so that no field is remembered by one and forgotten by the other.
#include "menu_options.hpp"

#include "orvanta/holidays.hpp"
#include "orvanta/limits.hpp"
#include "orvanta/save.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::app {

namespace {

struct TSetting {
    const char* Key;
    std::function<void(const QVariant& value, TMenuOptions& o)> Load; // only for a key present
    std::function<QVariant(const TMenuOptions& o)> Save;
};

template <class T>
using TField = T TMenuOptions::*;

std::optional<long long> Integer(const QVariant& v) {
    bool ok = false;
    const long long n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

TSetting Bool(const char* key, TField<bool> field) {
    return {key, [=](const QVariant& v, TMenuOptions& o) { o.*field = v.toBool(); },
            [=](const TMenuOptions& o) { return QVariant(o.*field); }};
}

TSetting Int(const char* key, TField<int> field, int min, int max) {
    return {key,
            [=](const QVariant& v, TMenuOptions& o) {
                if (const auto n = Integer(v)) o.*field = static_cast<int>(std::clamp<long long>(*n, min, max));
            },
            [=](const TMenuOptions& o) { return QVariant(o.*field); }};
}

// 0 (and nothing) stands for none.
TSetting OptionalInt(const char* key, TField<std::optional<int>> field, int min, int max) {
    return {key,
            [=](const QVariant& v, TMenuOptions& o) {
                const auto n = Integer(v);
                o.*field =
                    n && *n != 0 ? std::optional(static_cast<int>(std::clamp<long long>(*n, min, max))) : std::nullopt;
            },
            [=](const TMenuOptions& o) { return QVariant((o.*field).value_or(0)); }};
}

// Empty stands for none.
TSetting OptionalNumber(const char* key, TField<std::optional<double>> field, double min, double max) {
    return {key,
            [=](const QVariant& v, TMenuOptions& o) {
                bool ok = false;
                const double d = v.toString().trimmed().toDouble(&ok);
                o.*field = ok && std::isfinite(d) ? std::optional(std::clamp(d, min, max)) : std::nullopt;
            },
            [=](const TMenuOptions& o) { return QVariant(o.*field ? QString::number(*(o.*field)) : QString()); }};
}

TSetting Text(const char* key, TField<QString> field) {
    return {key, [=](const QVariant& v, TMenuOptions& o) { o.*field = v.toString(); },
            [=](const TMenuOptions& o) { return QVariant(o.*field); }};
}

// A name that `valid` knows, as it spells it; empty or unknown: none.
TSetting Name(const char* key, TField<std::optional<std::string>> field,
              std::function<std::optional<std::string>(const std::string&)> valid) {
    return {
        key, [=](const QVariant& v, TMenuOptions& o) { o.*field = valid(v.toString().toStdString()); },
        [=](const TMenuOptions& o) { return QVariant(o.*field ? QString::fromStdString(*(o.*field)) : QString()); }};
}

TSetting Files(const char* key, TField<std::vector<std::string>> field) {
    return {key,
            [=](const QVariant& v, TMenuOptions& o) {
                (o.*field).clear();
                for (const QString& f : v.toStringList())
                    if (!f.isEmpty()) (o.*field).push_back(f.toStdString());
            },
            [=](const TMenuOptions& o) {
                QStringList files;
                for (const std::string& f : o.*field) files << QString::fromStdString(f);
                return QVariant(files);
            }};
}

// A colour by its name in the colour boxes, else #RRGGBB; empty: none.
TSetting Color(const char* key, TField<std::optional<TColor>> field) {
    return {
        key,
        [=](const QVariant& v, TMenuOptions& o) { o.*field = ParseColorText(v.toString().trimmed().toStdString()); },
        [=](const TMenuOptions& o) {
            if (!(o.*field)) return QVariant(QString());
            for (const TNamedColor& c : NamedColors)
                if (c.Value == *(o.*field)) return QVariant(QString::fromLatin1(c.Name.data(), c.Name.size()));
            const TColor c = *(o.*field);
            return QVariant(QStringLiteral("#%1%2%3")
                                .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
                                .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0')));
        }};
}

std::optional<std::string> KnownPaper(const std::string& name) {
    if (const auto p = PaperByName(name)) return std::string(p->Name);
    return std::nullopt;
}

std::optional<std::string> KnownDevice(const std::string& name) {
    if (const TDeviceProfile* p = FindDevice(name)) return std::string(p->Name);
    return std::nullopt;
}

// Whether the device offers it is seen with the device (MenuDevice).
std::optional<std::string> Nonempty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

std::optional<std::string> FileNamePattern(const std::string& pattern) {
    if (pattern.empty()) return std::nullopt;
    try {
        CheckFileNamePattern(pattern);
    } catch (const std::exception&) { return std::nullopt; } // a hand-edited pattern: the layout's
    return pattern;
}

// The keys of earlier versions keep their names, so that a user's file goes on working.
const std::vector<TSetting>& Settings() {
    static const std::vector<TSetting> table = {
        Name("Seite/Papier", &TMenuOptions::Paper, KnownPaper),
        Bool("Seite/Querformat", &TMenuOptions::Landscape),
        OptionalInt("Seite/Dpi", &TMenuOptions::Dpi, 1, 9600),
        Bool("Seite/Zentriert", &TMenuOptions::CenterTexts),
        Int("Seite/Linienbreite", &TMenuOptions::LineWidth, 1, 1000),
        Bool("Seite/Wandkalender", &TMenuOptions::Wall),
        OptionalNumber("Seite/Raender", &TMenuOptions::MarginMm, 0, 100),
        Name("Seite/Dateiname", &TMenuOptions::FileName, FileNamePattern),
        Text("Seite/Bilderordner", &TMenuOptions::PhotoFolder),
        Int("Seite/Bildhoehe", &TMenuOptions::PhotoHeightPercent, 10, 80),
        {"Seite/Bildeinpassung",
         [](const QVariant& v, TMenuOptions& o) {
             o.PhotoFit = v.toString() == QStringLiteral("contain") ? TPhotoFit::Contain : TPhotoFit::Cover;
         },
         [](const TMenuOptions& o) {
             return QVariant(o.PhotoFit == TPhotoFit::Contain ? QStringLiteral("contain") : QStringLiteral("cover"));
         }},
        {"Seite/Bildausschnitt",
         [](const QVariant& v, TMenuOptions& o) {
             const QString focus = v.toString();
             o.PhotoFocus = focus == QStringLiteral("oben")    ? TPhotoFocus::Top
                            : focus == QStringLiteral("unten") ? TPhotoFocus::Bottom
                                                               : TPhotoFocus::Middle;
         },
         [](const TMenuOptions& o) {
             return QVariant(o.PhotoFocus == TPhotoFocus::Top      ? QStringLiteral("oben")
                             : o.PhotoFocus == TPhotoFocus::Bottom ? QStringLiteral("unten")
                                                                   : QStringLiteral("mitte"));
         }},
        Int("Jahresuebersicht/Startmonat", &TMenuOptions::StartMonth, 1, 12),
        Bool("Jahresuebersicht/VorDemJahr", &TMenuOptions::YearPageFirst),
        Text("Seite/Titelbild", &TMenuOptions::CoverFile),
        Name("Seite/Geraet", &TMenuOptions::Device, KnownDevice),
        Name("Seite/Geraeteformat", &TMenuOptions::DeviceFormat, Nonempty),
        Int("Seite/Drehung", &TMenuOptions::DeviceRotation, 0, 270),
        Bool("Seite/Geraetevorschau", &TMenuOptions::DevicePreviewFile),
        Text("Seite/Titelzeile", &TMenuOptions::CoverTitle),
        // The group is named for the menu, whose marks reach beyond holidays; the keys stay.
        Name("Feiertage/Region", &TMenuOptions::Region, [](const std::string& r) { return HolidayRegion(r); }),
        Files("Feiertage/Kalenderdateien", &TMenuOptions::EventFiles),
        // "URL user": a URL has no space in it. Never a password.
        {"Feiertage/Anmeldungen",
         [](const QVariant& v, TMenuOptions& o) {
             o.EventUsers.clear();
             for (const QString& entry : v.toStringList()) {
                 const qsizetype space = entry.indexOf(QLatin1Char(' '));
                 if (space <= 0 || space + 1 >= entry.size()) continue;
                 o.EventUsers.emplace_back(entry.left(space).toStdString(), entry.mid(space + 1).toStdString());
             }
         },
         [](const TMenuOptions& o) {
             QStringList entries;
             for (const auto& [url, user] : o.EventUsers)
                 entries << QString::fromStdString(url) + QLatin1Char(' ') + QString::fromStdString(user);
             return QVariant(entries);
         }},
        Bool("Feiertage/Namen", &TMenuOptions::ShowNames),
        OptionalInt("Feiertage/Namensgroesse", &TMenuOptions::NameSize, limits::kFontSizeMin, limits::kFontSizeMax),
        OptionalInt("Feiertage/NamenMindestgroesse", &TMenuOptions::NameMinSize, limits::kFontSizeMin,
                    limits::kFontSizeMax),
        Bool("Feiertage/Alter", &TMenuOptions::Ages),
        Bool("Feiertage/Uhrzeiten", &TMenuOptions::StartTimes),
        // As --leap-day writes it; anything else is as the file says.
        {"Feiertage/Schalttag",
         [](const QVariant& v, TMenuOptions& o) {
             const QString s = v.toString();
             o.LeapDay = s == QStringLiteral("28.2.")  ? TLeapDay::February28
                         : s == QStringLiteral("1.3.") ? TLeapDay::March1
                                                       : TLeapDay::AsWritten;
         },
         [](const TMenuOptions& o) {
             return QVariant(o.LeapDay == TLeapDay::February28 ? QStringLiteral("28.2.")
                             : o.LeapDay == TLeapDay::March1   ? QStringLiteral("1.3.")
                                                               : QStringLiteral("aus"));
         }},
        Color("Feiertage/Samstagsfarbe", &TMenuOptions::SaturdayColor),
        Color("Feiertage/Sonntagsfarbe", &TMenuOptions::SundayColor),
        Color("Feiertage/Feiertagsfarbe", &TMenuOptions::HolidayColor),
        Color("Feiertage/Terminfarbe", &TMenuOptions::EventColor),
        Files("Feiertage/Zeitraeume", &TMenuOptions::ShadeFiles),
        Color("Feiertage/Zeitraumfarbe", &TMenuOptions::ShadeColor),
        Text("Datei/Ausgabeordner", &TMenuOptions::OutputFolder),
    };
    return table;
}

} // namespace

TMenuOptions LoadMenuOptions(QSettings& store) {
    TMenuOptions o;
    for (const TSetting& s : Settings()) {
        const QString key = QString::fromLatin1(s.Key);
        if (store.contains(key)) s.Load(store.value(key), o);
    }
    return o;
}

namespace {

// The settings name the subscriptions, whose addresses often carry a secret token, and their
// users: the user's alone, as the cache is. A folder made here is too; one already there
// keeps its mode. Qt writes the file anew beside the old one and gives it the old one's mode,
// so the mode is set before the writing, and a new file is made with it.
void KeepPrivate(const QString& path) {
    if (path.isEmpty()) return;
    const QString folder = QFileInfo(path).absolutePath();
    QString made;
    for (const QString& part : QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        made += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(made).constData(), 0700) != 0 && errno != EEXIST) return;
    }
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    else ::chmod(file.constData(), 0600); // a file of an earlier version, made 0644
}

} // namespace

void SaveMenuOptions(const TMenuOptions& o, QSettings& store) {
    if (store.format() == QSettings::IniFormat) KeepPrivate(store.fileName());
    for (const TSetting& s : Settings()) store.setValue(QString::fromLatin1(s.Key), s.Save(o));
    store.sync();
}

QStringList MenuSettingsKeys() {
    QStringList keys;
    for (const TSetting& s : Settings()) keys << QString::fromLatin1(s.Key);
    return keys;
}

QString UserSettingsPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Orvanta/orvanta.conf"));
}

QString SettingsFileProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return {};
    // Reading a FIFO would wait for a writer; replacing a file we cannot read would lose it.
    if (!info.isFile()) return QStringLiteral("keine gewöhnliche Datei");
    if (!info.isReadable()) return QStringLiteral("nicht lesbar");
    return {};
}

} // namespace orvanta::app
