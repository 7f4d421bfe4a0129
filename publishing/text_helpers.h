// Small text helpers of the publisher: pieces of paths and names, the
// web-safe name rule, numeric name suffixes, caption line breaks and the
// message formatter. Texts are UTF-16.
#pragma once

#include <string>
#include <vector>

// The text after the last separator; the whole text when there is none.
std::u16string AfterLastSeparator(const std::u16string& text, char16_t separator);
// The text up to and with the last separator; empty when there is none.
std::u16string UpToLastSeparator(const std::u16string& text, char16_t separator);
// The text after the last "."; empty when there is none.
std::u16string GetExtension(const std::u16string& text);
// The text before the last "."; the whole text when there is none.
std::u16string RemoveExtension(const std::u16string& text);
// Every backslash becomes a slash.
void BackslashesToSlashes(std::u16string* text);
// Every line feed becomes "<BR>".
std::u16string NewlinesToBreaks(const std::u16string& text);

// The name without any character of the web-unsafe set, "A" when nothing is
// left, cut to its first 8 characters when shortNames is set.
std::u16string MakeWebSafeName(const std::u16string& name, bool shortNames);

// Its trailing decimal number plus one, padded with zeros to the digits it
// had ("Doc_09" -> "Doc_10", "Doc_99" -> "Doc_100"), or "_01" appended.
void IncrementNameSuffix(std::u16string* text);

// The text with its inserts %1, %2 ... (and printf conversions, in order)
// taken from the arguments.
void FormatMessageText(std::u16string* text, const std::vector<std::u16string>& inserts);

// The decimal digits of n after text (section and key names).
std::u16string AppendNumber(const std::u16string& text, int n);

// Markup characters (& < > ") as entities, so that a text shows as written.
std::u16string EscapeHtml(const std::u16string& text);
// An address with every byte of its UTF-8 form percent-encoded except
// letters, digits, "-._~" and "/".
std::u16string PercentEncodePath(const std::u16string& path);
// Every occurrence of from in text replaced by to; nothing for an empty from.
std::u16string ReplaceAll(const std::u16string& text, const std::u16string& from, const std::u16string& to);
