#include "game/story/Lang.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <pugixml.hpp>

#include "engine/core/Log.h"
#include "engine/res/Resources.h"
#include "engine/ui/Text.h"

namespace {

constexpr const char* kResource = "lang.xml";

bool IsBlank(const char* s) {
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
  return true;
}

// An entry holds a line or two; a longer one (a runaway paste) is cut here, with a log line.
constexpr size_t kMaxEntryBytes = 4096;
// Markup nests a level or two inside an entry; text nested deeper is left out.
constexpr int kMaxMarkupDepth = 32;

// All text inside `node`, in document order, markup left out. Stops once out is past the limit
// (it is cut to the limit afterwards).
void AppendInnerText(const pugi::xml_node& node, std::string& out, int depth = 0) {
  if (depth > kMaxMarkupDepth) return;
  for (pugi::xml_node c : node.children()) {
    if (out.size() > kMaxEntryBytes) return;
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
      out.append(c.value(), std::min(std::strlen(c.value()), kMaxEntryBytes + 1 - out.size()));
    else if (c.type() == pugi::node_element) AppendInnerText(c, out, depth + 1);
  }
}

}  // namespace

Lang::Lang(const std::string& path, const std::string& language, bool web) {
  if (web) setLanguageWeb(path, language);
  else setLanguage(path, language);
}

Lang::Load Lang::LoadFrom(const std::string& xmlText, const std::string& language) {
  Strings.clear();
  ok_ = false;

  pugi::xml_document doc;
  // Whitespace-only text is kept so "<b>big</b> <i>mud</i>" keeps its space; between elements it
  // is ignored below.
  pugi::xml_parse_result parsed =
      doc.load_buffer(xmlText.data(), xmlText.size(), pugi::parse_default | pugi::parse_ws_pcdata,
                      pugi::encoding_utf8);
  if (!parsed) {
    eng::Debug::LogError("lang: not well-formed XML at byte ", static_cast<long long>(parsed.offset), ": ",
                         parsed.description());
    return Load::Failed;
  }
  pugi::xml_node root = doc.document_element();
  if (!root) {
    eng::Debug::LogError("lang: the document has no root element");
    return Load::Failed;
  }

  // The last element of that name counts.
  pugi::xml_node chosen;
  for (pugi::xml_node c : root.children(language.c_str())) chosen = c;
  if (!chosen) {
    ok_ = true;  // a well-formed table that lacks the language: empty, not broken
    return Load::NoLanguage;
  }

  for (pugi::xml_node c : chosen.children()) {
    if (c.type() == pugi::node_comment || c.type() == pugi::node_pi) continue;
    if (c.type() == pugi::node_pcdata && IsBlank(c.value())) continue;
    pugi::xml_attribute key = c.attribute("name");
    if (c.type() != pugi::node_element || !key) {
      eng::Debug::LogError("lang: ", language, " holds an entry that is not an element with a \"name\"");
      Strings.clear();
      return Load::Failed;
    }
    std::string text;
    AppendInnerText(c, text);
    if (text.size() > kMaxEntryBytes) {
      text.resize(eng::Utf8Prefix(text, kMaxEntryBytes));
      eng::Debug::LogWarning("lang: ", language, " entry \"", key.value(), "\" is longer than ", kMaxEntryBytes,
                             " bytes; cut to ", text.size());
    }
    if (!Strings.emplace(key.value(), std::move(text)).second) {
      eng::Debug::LogError("lang: ", language, " has the key \"", key.value(), "\" twice");
      Strings.clear();
      return Load::Failed;
    }
  }
  ok_ = true;
  return Load::Loaded;
}

void Lang::setLanguage(const std::string& /*path*/, const std::string& language) {
  std::optional<std::string> text = eng::Resources::ReadText(kResource, /*quiet=*/true);
  if (!text) {
    Strings.clear();
    ok_ = false;
    eng::Debug::LogError("lang: cannot read ", eng::Resources::PathOf(kResource));
    return;
  }
  if (LoadFrom(*text, language) != Load::NoLanguage) return;
  if (language != "English") {
    setLanguage("", "English");
    eng::Debug::LogError("The specified language does not exist: ", language);
    eng::Debug::Log("It turns english");
  } else {
    // English itself is missing: say so and leave the table empty.
    eng::Debug::LogError("The specified language does not exist: ", language);
  }
}

void Lang::setLanguageWeb(const std::string& xmlText, const std::string& language) {
  if (LoadFrom(xmlText, language) == Load::NoLanguage)
    eng::Debug::LogError("The specified language does not exist: ", language);
}

std::string Lang::getString(const std::string& name) const {
  auto it = Strings.find(name);
  if (it != Strings.end()) return it->second;
  eng::Debug::LogError("The specified string does not exist: ", name);
  return "";
}
