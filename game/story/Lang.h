#pragma once
// The string table of one language, read from the XML resource "lang":
//
//   <anything>                          root element, any name
//     <English>                         one element per language; a repeated name: the last counts
//       <t name="t28">Smoke! ...</t>    one element per text: key in "name", the text is all the
//     </English>                        text inside it (markup inside is dropped, its text kept)
//
// A resource that is missing, is not well-formed, or whose chosen language breaks that layout (a
// child that is not an element with a "name", or a key given twice) fails the load: ok() is false,
// the table stays empty and the caller drops its request. A table lives for one request only.
#include <string>
#include <unordered_map>

class Lang {
 public:
  std::unordered_map<std::string, std::string> Strings;

  Lang() = default;
  // `web`: path is XML text (setLanguageWeb); otherwise the resource "lang" is read and path is
  // not used. The game always passes false.
  Lang(const std::string& path, const std::string& language, bool web);

  void setLanguage(const std::string& path, const std::string& language);
  void setLanguageWeb(const std::string& xmlText, const std::string& language);
  // The text under `name`; "" (with an error line) when there is none.
  std::string getString(const std::string& name) const;

  // False when the last load failed (unreadable resource, bad XML, broken layout).
  bool ok() const { return ok_; }

 private:
  enum class Load { Loaded, NoLanguage, Failed };
  Load LoadFrom(const std::string& xmlText, const std::string& language);
  bool ok_ = false;
};
