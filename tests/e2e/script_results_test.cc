// Indexing and searching through lxhscript, checked against what the
// documents hold: the files a search finds, their hit positions and the
// "Retrieved:" line, as a user reads them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/word_processor_files.h"
#include "support/word_positions.h"

namespace {

// What one SEARCH printed after its "Searching for: " line, up to and with
// its "Retrieved: " line.
struct SearchOutput {
  std::string request;             // as "Searching for: " shows it
  std::vector<std::string> lines;  // the lines that follow it
  // The found files: the lines that are paths.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const std::string& line : lines)
      if (!line.empty() && line[0] == '/') out.push_back(line);
    return out;
  }
  std::string retrieved() const { return lines.empty() ? "" : lines.back(); }
};

std::vector<SearchOutput> searchesIn(const std::string& out) {
  const std::string searching = "Searching for: ", retrieved = "Retrieved: ";
  std::vector<SearchOutput> found;
  bool open = false;
  for (const std::string& line : lxtest::splitLines(out)) {
    if (line.rfind(searching, 0) == 0) {
      found.push_back({line.substr(searching.size()), {}});
      open = true;
    } else if (open) {
      found.back().lines.push_back(line);
      open = line.rfind(retrieved, 0) != 0;
    }
  }
  return found;
}

// Each SEARCH of the run found exactly the files of its case, in order.
template <typename Cases>
void expectFoundFiles(const lxtest::ProgramRun& result, const Cases& cases) {
  const std::vector<SearchOutput> searches = searchesIn(result.out);
  ASSERT_EQ(searches.size(), std::size(cases)) << result.out;
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(searches[i].files(), cases[i].files) << cases[i].request << "\n" << result.out;
}

std::string retrievedLine(size_t hits, size_t files) {
  return "Retrieved: " + std::to_string(hits) + " hits in " + std::to_string(files) + " files";
}

class ScriptResults : public ::testing::Test {
 protected:
  lxtest::ProgramRun runScript(const std::string& path) {
    return lxtest::runCommand(std::string(LXHSCRIPT_PROGRAM) + " --private " + dir_.file("private") + " " + path);
  }
  // Runs the statements as the script name.lxs (its first line added).
  lxtest::ProgramRun run(const std::string& name, const std::string& statements) {
    return runScript(dir_.write(name + ".lxs", "LEXHOUND SCRIPT\n" + statements));
  }
  lxtest::TempDir dir_;
};

// The shipped sample, run as run-main.sh runs it, prints for each request
// the files that hold all of its words, most hits first, each with the
// positions of those words, highest first, then the totals.
TEST_F(ScriptResults, ShippedSampleShowsTheFilesAndHitsItsDocumentsHold) {
  const std::string sample = LXHSCRIPT_SAMPLE_DIR, docs = sample + "/docs";
  std::map<std::string, std::map<std::string, std::vector<int>>> documents;  // path -> word -> positions
  for (const auto& entry : std::filesystem::directory_iterator(docs))
    if (entry.path().extension() == ".txt")
      documents[entry.path().string()] = lxtest::wordPositions(lxtest::readFile(entry.path().string()));
  ASSERT_FALSE(documents.empty());

  // A copy of the script, so that its log is written here.
  lxtest::ScopedEnv docsVariable("LXH_SAMPLE_DOCS", docs.c_str());
  lxtest::ScopedEnv indexVariable("LXH_SAMPLE_INDEX", dir_.file("index").c_str());
  const lxtest::ProgramRun result = runScript(dir_.write("sample.lxs", lxtest::readFile(sample + "/sample.lxs")));
  ASSERT_EQ(result.exitCode, 0) << result.out;
  const std::vector<SearchOutput> searches = searchesIn(result.out);

  struct Case {
    const char* request;
    std::vector<std::string> words;  // all of them in a found file
  };
  const Case cases[] = {{"harbour", {"harbour"}}, {"lighthouse and storm", {"lighthouse", "storm"}}};
  ASSERT_EQ(searches.size(), std::size(cases)) << result.out;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::vector<std::pair<std::string, std::vector<int>>> found;  // path, hits highest first
    for (const auto& [path, words] : documents) {
      std::vector<int> hits;
      bool all = true;
      for (const std::string& w : c.words) {
        const auto at = words.find(w);
        if (at == words.end()) {
          all = false;
        } else {
          hits.insert(hits.end(), at->second.begin(), at->second.end());
        }
      }
      if (!all) continue;
      std::sort(hits.rbegin(), hits.rend());
      found.emplace_back(path, hits);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    std::vector<std::string> expected;
    size_t hitCount = 0;
    for (const auto& [path, hits] : found) {
      expected.push_back(path);
      std::string list = "     {";
      for (int h : hits) list += std::to_string(h) + " ";
      expected.push_back(list + "}");
      hitCount += hits.size();
    }
    expected.push_back(retrievedLine(hitCount, found.size()));
    EXPECT_EQ(searches[i].request, c.request);
    EXPECT_EQ(searches[i].lines, expected) << c.request;
  }
}

// An update that removes the files gone from their folder removes every one
// of them, the newest document of the index as well as older ones.
TEST_F(ScriptResults, RemovingDeletedFilesRemovesTheNewestDocumentToo) {
  const std::string docs = dir_.file("docs"), index = dir_.file("index");
  struct Case {
    const char* word;
    const char* file;  // the file that holds the word, once, and only it
    bool deleted;
  };
  const Case cases[] = {{"apple", "a.txt", true}, {"bread", "b.txt", false}, {"cherry", "c.txt", true}};
  const std::string select = "SET INDEXPATH " + index + "\n";
  std::string searches = "SET INDEXES " + index + "\n";
  for (const Case& c : cases) searches += std::string("SET REQUEST ") + c.word + "\nSEARCH\n";
  // The files as they stood, or with the deleted ones gone.
  auto check = [&](const std::string& out, bool afterDeleting) {
    const std::vector<SearchOutput> found = searchesIn(out);
    ASSERT_EQ(found.size(), std::size(cases)) << out;
    for (size_t i = 0; i < std::size(cases); ++i) {
      std::vector<std::string> files;
      if (!(afterDeleting && cases[i].deleted)) files.push_back(docs + "/" + cases[i].file);
      EXPECT_EQ(found[i].files(), files) << cases[i].word;
      EXPECT_EQ(found[i].retrieved(), retrievedLine(files.size(), files.size())) << cases[i].word;
    }
  };

  // The last file comes with an update of its own: it is the newest document.
  auto write = [&](const Case& c) { dir_.write(std::string("docs/") + c.file, std::string("the ") + c.word + "\n"); };
  for (size_t i = 0; i + 1 < std::size(cases); ++i) write(cases[i]);
  lxtest::ProgramRun result =
      run("create", "SET INDEXNAME Update\n" + select + "SET DOCPATH " + docs + "\nSET FILTER *.txt\nCREATE\nADD\n");
  ASSERT_EQ(result.exitCode, 0) << result.out;
  write(cases[std::size(cases) - 1]);
  result = run("add", select + "ADD\n" + searches);
  ASSERT_EQ(result.exitCode, 0) << result.out;
  check(result.out, false);

  for (const Case& c : cases) {
    if (c.deleted) {
      ASSERT_EQ(std::remove((docs + "/" + c.file).c_str()), 0) << c.file;
    }
  }
  result = run("clean", select + "REMOVEDELETED\n" + searches);
  EXPECT_NE(result.out.find("Removing deleted files in: Update"), std::string::npos) << result.out;
  check(result.out, true);
}

// A request is searched whole at every length, up to the 8192 characters of
// a long request: the word at its very end is found.
TEST_F(ScriptResults, RequestsOfEveryLengthFindTheirLastWord) {
  const std::string index = dir_.file("index");
  const std::string last = "harbour";
  const std::string target = dir_.write("docs/boats.txt", "boats in the " + last + "\n");
  dir_.write("docs/hill.txt", "a lighthouse on the hill\n");
  std::string statements = "SET INDEXNAME Requests\nSET INDEXPATH " + index + "\nSET DOCPATH " + dir_.file("docs") +
                           "\nCREATE\nADD\nSET INDEXES " + index + "\n";
  const size_t lengths[] = {255, 256, 257, 8192};
  for (size_t length : lengths) {
    // Words that no file holds before the last one, the first padded out
    // so that the request has just this length.
    const std::string tail = " or " + last;
    std::string request;
    for (int n = 0;; ++n) {
      char word[32];
      std::snprintf(word, sizeof word, "%snomatch%04d", request.empty() ? "" : " or ", n);
      if (request.size() + std::strlen(word) + tail.size() > length) break;
      request += word;
    }
    request.insert(0, length - request.size() - tail.size(), 'q');
    request += tail;
    ASSERT_EQ(request.size(), length);
    statements += "SET REQUEST \"" + request + "\"\nSEARCH\n";
  }
  const lxtest::ProgramRun result = run("lengths", statements);
  ASSERT_EQ(result.exitCode, 0) << result.out;
  const std::vector<SearchOutput> searches = searchesIn(result.out);
  ASSERT_EQ(searches.size(), std::size(lengths)) << result.out;
  for (size_t i = 0; i < std::size(lengths); ++i) {
    EXPECT_EQ(searches[i].files(), std::vector<std::string>{target}) << lengths[i];
    EXPECT_EQ(searches[i].retrieved(), retrievedLine(1, 1)) << lengths[i];
  }
}

// RTF and hypertext files of a folder are indexed with their words: the
// body, the footnote and the page header of a file LibreOffice made, the
// text of a hypertext page but not its hidden link targets, and a field the
// engine's own RTF names.
TEST_F(ScriptResults, RtfAndHypertextFilesAreFoundByTheirWords) {
  const std::string index = dir_.file("index");
  const std::string rtf = dir_.write("docs/harbour.rtf", lxtest::readFile(lxtest::dataPath("rtf/harbour.rtf")));
  const std::string page =
      dir_.write("docs/notes.lxh", "LEXHOUND HYPERTEXT\n.title Tide notes\nThe @quay@^harbour.rtf^ at dawn\n");
  const std::string memo = dir_.write(
      "docs/memo.rtf",
      "{\\rtf1\\ansi Opening\\par Topic:  {\\LexhoundField Topic}mooring lines\\par {\\LexhoundField }Closing\\par}");
  struct Case {
    const char* request;
    std::vector<std::string> files;
  } cases[] = {
      {"lighthouse", {rtf}},
      {"tides", {rtf}},   // in the footnote
      {"ledger", {rtf}},  // in the page header
      {"roman", {}},      // the font table's "Times New Roman"
      {"quay and dawn", {page}},
      {"rtf", {}},  // a link's target is hidden text
      {"topic contains mooring", {memo}},
      {"topic contains closing", {}},
  };
  std::string statements = "SET INDEXNAME Rich\nSET INDEXPATH " + index + "\nSET DOCPATH " + dir_.file("docs") +
                           "\nCREATE\nADD\nSET INDEXES " + index + "\n";
  for (const Case& c : cases) statements += std::string("SET REQUEST ") + c.request + "\nSEARCH\n";
  const lxtest::ProgramRun result = run("rich", statements);
  // A search that finds nothing is a failed statement; nothing else fails.
  size_t empty = 0, failed = 0;
  for (const Case& c : cases) empty += c.files.empty() ? 1 : 0;
  for (size_t at = 0; (at = result.out.find("*** Error executing command ***", at)) != std::string::npos; ++at)
    ++failed;
  EXPECT_EQ(failed, empty) << result.out;
  EXPECT_EQ(result.exitCode, 1) << result.out;
  expectFoundFiles(result, cases);
}

}  // namespace

namespace {

// The HTML and XML pages of a folder are indexed with their words and
// fields: the LibreOffice page's headings, title and META keywords, an XML
// file's elements; a style block's and a script's words, and link targets,
// are not words of the page.
TEST_F(ScriptResults, HtmlAndXmlFilesAreFoundByTheirWordsAndFields) {
  const std::string index = dir_.file("index");
  const std::string page = dir_.write("docs/harbour.html", lxtest::readFile(lxtest::dataPath("html/harbour.html")));
  const std::string note =
      dir_.write("docs/note.xml", "<?xml version=\"1.0\"?><note><to>Keeper</to><body>Trim the wick</body></note>");
  const std::string own =
      dir_.write("docs/own.htm", "<script>var gannet = 1;</script><p>Pelican <a href=\"cormorant.htm\">link</a>");
  struct Case {
    const char* request;
    std::vector<std::string> files;
  } cases[] = {
      {"beacon and moorings", {page}},
      {"htmlh1 contains lighthouse", {page}},
      {"htmlh2 contains moorings", {page}},
      {"htmltitle contains almanac", {page}},
      {"keywords contains tides", {page}},
      {"margin", {}},  // in the style block
      {"body contains wick", {note}},
      {"to contains wick", {}},
      {"pelican", {own}},
      {"gannet", {}},
      {"cormorant", {}},
  };
  std::string statements = "SET INDEXNAME Pages\nSET INDEXPATH " + index + "\nSET DOCPATH " + dir_.file("docs") +
                           "\nCREATE\nADD\nSET INDEXES " + index + "\n";
  for (const Case& c : cases) statements += std::string("SET REQUEST ") + c.request + "\nSEARCH\n";
  const lxtest::ProgramRun result = run("pages", statements);
  expectFoundFiles(result, cases);
}

// UNINDEXEDSEARCH searches the document folders' files themselves: the same
// files and hits as SEARCH over an index of them.
TEST_F(ScriptResults, UnindexedSearchFindsWhatTheIndexedSearchFinds) {
  const std::string index = dir_.file("index");
  dir_.write("docs/a.txt", "The harbour light shone over a stormy night.\n");
  dir_.write("docs/b.txt", "A ferry left the harbour at dawn; the harbour slept.\n");
  dir_.write("docs/c.txt", "Nothing about boats here.\n");
  dir_.write("docs/d.dat", "harbour in a file the filter leaves out\n");
  // A container: its items are searched one by one.
  dir_.write("src/e.txt", "The harbour wall, and a ferry.\n");
  dir_.write("src/f.txt", "A quiet harbour.\n");
  ASSERT_EQ(lxtest::runCommand("cd '" + dir_.file("src") + "' && zip -q '" + dir_.file("docs/g.zip") + "' e.txt f.txt")
                .exitCode,
            0);
  std::string statements = "SET INDEXNAME Plain\nSET INDEXPATH " + index + "\nSET DOCPATH " + dir_.file("docs") +
                           "\nSET FILTER *.txt *.zip\nCREATE\nADD\nSET INDEXES " + index + "\n";
  const char* requests[] = {"harbour", "harbour and ferry", "stormy w/3 night"};
  for (const char* r : requests)
    statements += std::string("SET REQUEST ") + r + "\nSEARCH HITS\nUNINDEXEDSEARCH HITS\n";
  const lxtest::ProgramRun result = run("unindexed", statements);
  EXPECT_EQ(result.exitCode, 0) << result.out;
  const std::vector<SearchOutput> searches = searchesIn(result.out);
  ASSERT_EQ(searches.size(), 2 * std::size(requests)) << result.out;
  for (size_t i = 0; i < std::size(requests); ++i) {
    const SearchOutput& indexed = searches[2 * i];
    const SearchOutput& scanned = searches[2 * i + 1];
    EXPECT_FALSE(indexed.files().empty()) << requests[i];
    if (i == 0) {
      EXPECT_EQ(indexed.files().size(), 4u) << result.out;  // with both items
    }
    std::vector<std::string> a = indexed.files(), b = scanned.files();
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(b, a) << requests[i] << "\n" << result.out;
    EXPECT_EQ(scanned.retrieved(), indexed.retrieved()) << requests[i];
  }
  // The folder list of the scan is gone.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.file("private")))
    EXPECT_NE(entry.path().extension(), ".TMP") << entry.path();
}

// UTF-8 pages, as LibreOffice and most programs here write them, are found
// by their accented words in a UTF-8 script; a page declaring windows-1252
// is read byte for byte.
TEST_F(ScriptResults, Utf8PagesAreFoundByTheirAccentedWords) {
  const std::string index = dir_.file("index");
  const std::string page = dir_.write("docs/cafe.html", lxtest::readFile(lxtest::dataPath("html/cafe.html")));
  const std::string xml = dir_.write(
      "docs/fiche.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><fiche><plat>Crêpe brûlée</plat></fiche>");
  const std::string judged = dir_.write("docs/zoe.htm", "<p>Zoë reads the menu");
  const std::string bytes = dir_.write("docs/old.htm",
                                       "<meta charset=windows-1252><title>Gar\xE7on</title><p>ma\xEEtre \xC3\x9C"
                                       "ber");
  struct Case {
    const char* request;
    std::vector<std::string> files;
  } cases[] = {
      {"café", {page}},
      {"façade and naïve", {page}},
      {"smörgåsbord", {page}},
      {"réduite", {page}},  // link text
      {"htmltitle contains café", {page}},
      {"htmlh1 contains été", {page}},
      {"keywords contains crème", {page}},
      {"plat contains crêpe", {xml}},
      {"zoë", {judged}},
      {"garçon and maître", {bytes}},
      {"Ãœber", {bytes}},
      {"über", {}},
  };
  std::string statements = "SET INDEXNAME Pages\nSET INDEXPATH " + index + "\nSET DOCPATH " + dir_.file("docs") +
                           "\nCREATE\nADD\nSET INDEXES " + index + "\n";
  for (const Case& c : cases) statements += std::string("SET REQUEST ") + c.request + "\nSEARCH\n";
  const lxtest::ProgramRun result = run("accents", statements);
  expectFoundFiles(result, cases);
}

}  // namespace

namespace {

// A LibreOffice workbook, presentation and document in a folder are found by
// their cells, slide texts and summary properties (as fields).
TEST_F(ScriptResults, OfficeFilesAreFoundByCellsSlidesAndProperties) {
  const std::string index = dir_.file("index");
  auto copy = [&](const char* name) {
    return dir_.write(std::string("docs/") + name, lxtest::readFile(lxtest::dataPath(std::string("office/") + name)));
  };
  const std::string xls = copy("ledger.xls"), ppt = copy("ledger.ppt"), doc = copy("ledger.doc");
  struct Case {
    const char* request;
    std::vector<std::string> files;
  } cases[] = {
      {"bollard", {xls}},               // the second sheet
      {"barrels and 12", {xls}},        // a formula's result
      {"ferry and lighthouse", {ppt}},  // the first and the last slide
      {"title contains cargo", {xls}},  // summary properties
      {"keywords contains tonnage", {xls}},
      {"subject contains timber", {doc}},
      {"surveyor counted", {doc}},  // the document's text
      {"title contains tonnage", {}},
  };
  std::string statements = "SET INDEXNAME Office\nSET INDEXPATH " + index + "\nSET DOCPATH " + dir_.file("docs") +
                           "\nCREATE\nADD\nSET INDEXES " + index + "\n";
  for (const Case& c : cases) statements += std::string("SET REQUEST ") + c.request + "\nSEARCH\n";
  const lxtest::ProgramRun result = run("office", statements);
  expectFoundFiles(result, cases);
}

}  // namespace

namespace {

// Word processor files of several formats in one folder: each is found by a
// word of its text, and only by it.
TEST_F(ScriptResults, WordProcessorFilesAreFoundByTheirText) {
  const std::string index = dir_.file("index");
  const std::string docs = dir_.file("docs");
  const std::string word97 = dir_.write("docs/pilotage.doc", lxtest::readFile(lxtest::dataPath("office/pilotage.doc")));
  const std::string word6 = dir_.write("docs/schedule.doc", lxtest::simpleWordFile("Quayside schedule\r"));
  const std::string dos = dir_.write("docs/dos.doc", lxtest::dosWordFile("Capstan drill\r", false));
  const std::string write = dir_.write("docs/letter.wri", lxtest::dosWordFile("Gangway notice\r", true));
  const std::string works = dir_.write("docs/memo.wps", lxtest::worksFile("Hawser stock\r", 6));
  struct Case {
    const char* request;
    std::vector<std::string> files;
  } cases[] = {
      {"dredger", {word97}}, {"office", {word97}},  // a hyperlink's result
      {"quayside", {word6}}, {"capstan", {dos}},   {"gangway", {write}},
      {"hawser", {works}},   {"formatting", {}},  // bytes after a text's end
  };
  std::string statements = "SET INDEXNAME Words\nSET INDEXPATH " + index + "\nSET DOCPATH " + docs +
                           "\nCREATE\nADD\nSET INDEXES " + index + "\n";
  for (const Case& c : cases) statements += std::string("SET REQUEST ") + c.request + "\nSEARCH\n";
  const lxtest::ProgramRun result = run("words", statements);
  expectFoundFiles(result, cases);
}

}  // namespace
