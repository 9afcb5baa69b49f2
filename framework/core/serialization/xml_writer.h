#pragma once
// Writes the indented XML of the stored-data codec into a byte buffer:
// one element per line, two blanks per level, "\n" line ends, an empty
// element as <Name />.

#include <cstdint>
#include <string>
#include <string_view>

namespace Zelvo::Xml {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // The declaration line.
  void Declaration();
  // The root element, declaring the "xsi" and "xsd" prefixes.
  void OpenRoot(std::string_view name);
  void Open(std::string_view name);
  void Close(std::string_view name);

  // An element holding text that needs no escaping (numbers, names).
  void Plain(std::string_view name, std::string_view text);
  // An element holding arbitrary UTF-8 text, escaped.
  void Text(std::string_view name, std::string_view text);
  void Integer(std::string_view name, std::int64_t value);
  void Unsigned(std::string_view name, std::uint64_t value);
  void Float(std::string_view name, float value);
  void Double(std::string_view name, double value);

  // How many characters XML cannot carry were replaced so far.
  int ReplacedCharacters() const { return replaced_; }

 private:
  void NewLine();
  void StartElement(std::string_view name);
  void Element(std::string_view name, std::string_view text, bool escape);
  void AppendEscaped(std::string_view text);

  std::string& out_;
  int depth_ = 0;
  bool openPending_ = false;  // "<Name" written, ">" or " />" still to come
  int replaced_ = 0;
};

}  // namespace Zelvo::Xml
