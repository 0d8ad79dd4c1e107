// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dav.hpp"

#include "orvanta/errors.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>

namespace orvanta::feeds {
namespace {

constexpr const char* kDav = "DAV:";
constexpr const char* kCalDav = "urn:ietf:params:xml:ns:caldav";
constexpr const char* kApple = "http://apple.com/ns/ical/";

// The namespace is compared by its URI, so any prefix the server picks matches. Names compare
// case-sensitively.
bool Is(const xmlNode* n, const char* ns, const char* name) {
    return n != nullptr && n->type == XML_ELEMENT_NODE && n->ns != nullptr && n->ns->href != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// Only the first matching direct child is returned. A null parent yields null, so chains such as
// Text(Child(...)) give an empty string.
const xmlNode* Child(const xmlNode* n, const char* ns, const char* name) {
    for (const xmlNode* c = n != nullptr ? n->children : nullptr; c != nullptr; c = c->next)
        if (Is(c, ns, name)) return c;
    return nullptr;
}

// Text and CDATA directly inside an element: entity references are not followed.
std::string Text(const xmlNode* n) {
    std::string out;
    for (const xmlNode* c = n != nullptr ? n->children : nullptr; c != nullptr; c = c->next)
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content != nullptr)
            out += reinterpret_cast<const char*>(c->content);
    return out;
}

std::string Trimmed(std::string s) {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), space));
    s.erase(std::find_if_not(s.rbegin(), s.rend(), space).base(), s.end());
    return s;
}

// This runs once per propstat whose status passes. A later propstat overwrites the fields an
// earlier one set.
void ReadProps(const xmlNode* prop, TDavResponse& r) {
    for (const xmlNode* p = prop->children; p != nullptr; p = p->next) {
        if (Is(p, kDav, "resourcetype")) {
            r.Calendar = Child(p, kCalDav, "calendar") != nullptr;
        } else if (Is(p, kDav, "displayname")) {
            r.DisplayName = Trimmed(Text(p));
        } else if (Is(p, kApple, "calendar-color")) {
            r.Color = CalendarColor(Trimmed(Text(p)));
        } else if (Is(p, kDav, "current-user-principal")) {
            r.PrincipalHref = Trimmed(Text(Child(p, kDav, "href")));
        } else if (Is(p, kCalDav, "calendar-home-set")) {
            r.HomeHref = Trimmed(Text(Child(p, kDav, "href")));
        } else if (Is(p, kCalDav, "supported-calendar-component-set")) {
            bool events = false;
            for (const xmlNode* comp = p->children; comp != nullptr; comp = comp->next)
                if (Is(comp, kCalDav, "comp")) {
                    xmlChar* name = xmlGetProp(comp, reinterpret_cast<const xmlChar*>("name"));
                    if (name != nullptr && xmlStrcasecmp(name, reinterpret_cast<const xmlChar*>("VEVENT")) == 0)
                        events = true;
                    xmlFree(name);
                }
            // A component set that is present but names no VEVENT gives false. Without the
            // property, the default true stays.
            r.EventsToo = events;
        } else if (Is(p, kCalDav, "calendar-data")) {
            // It is left untrimmed here; CalendarStream trims each object.
            r.CalendarData = Text(p);
        }
    }
}

// A propstat without a status counts as success. Otherwise the character after the first space
// must be "2": "HTTP/1.1 200 OK" passes, "HTTP/1.1 404 Not Found" does not, and a status with no
// space fails.
bool StatusOk(const xmlNode* propstat) {
    const xmlNode* status = Child(propstat, kDav, "status");
    if (status == nullptr) return true;
    const std::string s = Text(status);
    const std::size_t space = s.find(' ');
    return space != std::string::npos && s.compare(space + 1, 1, "2") == 0;
}

struct TDocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

} // namespace

std::vector<TDavResponse> ParseMultistatus(std::string_view body, const std::string& shown) {
    // xmlReadMemory takes the length as int.
    if (body.size() > static_cast<std::size_t>(INT_MAX)) throw Error::FetchFailed(shown + ": die Antwort ist zu groß");
    // No entity substitution, no DTD loading, no network: the bytes are a stranger's.
    std::unique_ptr<xmlDoc, TDocDeleter> doc(
        xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
    if (!doc) throw Error::FetchFailed(shown + ": die WebDAV-Antwort ist kein lesbares XML");
    // Any internal or external DTD subset refuses the whole answer, even though its entities would
    // not be substituted.
    if (doc->intSubset != nullptr || doc->extSubset != nullptr)
        throw Error::FetchFailed(shown + ": die WebDAV-Antwort enthält eine DTD; sie wird nicht gelesen");
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    std::vector<TDavResponse> out;
    // Well-formed XML with another root gives an empty list, not an error.
    if (!Is(root, kDav, "multistatus")) return out;
    for (const xmlNode* resp = root->children; resp != nullptr; resp = resp->next) {
        if (!Is(resp, kDav, "response")) continue;
        TDavResponse r;
        r.Href = Trimmed(Text(Child(resp, kDav, "href")));
        for (const xmlNode* ps = resp->children; ps != nullptr; ps = ps->next)
            if (Is(ps, kDav, "propstat") && StatusOk(ps))
                if (const xmlNode* prop = Child(ps, kDav, "prop")) ReadProps(prop, r);
        // A response is kept even if none of its propstats passed, then carrying only its Href.
        out.push_back(std::move(r));
    }
    return out;
}

// "#1a2b3cff" gives "#1A2B3C": the alpha pair is dropped and the digits are uppercased. "#abc" or
// a missing "#" gives empty.
std::string CalendarColor(std::string_view v) {
    if ((v.size() != 7 && v.size() != 9) || v[0] != '#') return {};
    if (!std::all_of(v.begin() + 1, v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return {};
    std::string out(v.substr(0, 7));
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return std::toupper(static_cast<unsigned char>(c)); });
    return out;
}

std::string CalendarStream(const std::vector<std::string>& objects) {
    // An empty calendar first: a collection without events is still a calendar.
    std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvanta//CalDAV//DE\r\nEND:VCALENDAR\r\n";
    // With no objects, or only blank ones, the result is just the empty calendar.
    for (const std::string& object : objects) {
        // The XML around the data may indent it; a line that begins with a space would
        // continue the one before.
        const std::string text = Trimmed(object);
        if (text.empty()) continue;
        out += text;
        out += "\r\n";
    }
    return out;
}

} // namespace orvanta::feeds
