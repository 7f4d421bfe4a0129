// Words of a text as the index counts them, for tests that derive what a
// search must find from the documents they wrote.
#pragma once

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace lxtest {

// Positions of the words of a text: runs of letters, lower-cased, the first
// at 1.
inline std::map<std::string, std::vector<int>> wordPositions(const std::string& text) {
  std::map<std::string, std::vector<int>> out;
  int position = 0;
  std::string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (std::isalpha(c)) {
      word += static_cast<char>(std::tolower(c));
    } else if (!word.empty()) {
      out[word].push_back(++position);
      word.clear();
    }
  }
  return out;
}

// How often word (lower case) stands in text.
inline int wordCount(const std::string& text, const std::string& word) {
  const auto positions = wordPositions(text);
  const auto it = positions.find(word);
  return it == positions.end() ? 0 : static_cast<int>(it->second.size());
}

}  // namespace lxtest
