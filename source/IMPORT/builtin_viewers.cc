/*
 * Describes the built-in document formats to the viewer table: name, type id, the signature, name
 * pattern or recogniser a format is chosen by, and the function that makes its reader. A helper
 * usually builds a ViewerInfo with startRecord(), sets what is special to the format and registers
 * it; the text splitter and the mailbox let their own classes fill the record.
 * registerBuiltInViewers() calls the helpers in a fixed order, which settles ties, because the
 * table is walked from the newest record back. Formats that share a signature are told apart by
 * their recognisers.
 */
#include "IMPORT/builtin_viewers.h"

#include <cstring>
#include <new>

#include "IMPORT/ami_reader.h"
#include "IMPORT/binary_text_filter.h"
#include "IMPORT/crypt_file_reader.h"
#include "IMPORT/eudora_container.h"
#include "IMPORT/excel_parser.h"
#include "IMPORT/generic_viewer.h"
#include "IMPORT/ht_parser.h"
#include "IMPORT/html_reader.h"
#include "IMPORT/import_cf.h"
#include "IMPORT/import_ms_word.h"
#include "IMPORT/import_multimate.h"
#include "IMPORT/import_rtf.h"
#include "IMPORT/import_search_report.h"
#include "IMPORT/import_word_perfect.h"
#include "IMPORT/import_word_perfect6.h"
#include "IMPORT/import_word_star.h"
#include "IMPORT/import_wp42.h"
#include "IMPORT/plain_text_import.h"
#include "IMPORT/ppoint_parser.h"
#include "IMPORT/property_set.h"
#include "IMPORT/text_splitter.h"
#include "IMPORT/viewer_table.h"
#include "IMPORT/win_word_parser.h"
#include "IMPORT/xml_reader.h"
#include "IMPORT/zip_file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/stopwatch.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr const char* kBuildDate = __DATE__ " " __TIME__;

// Both plain-text viewers are one parser class that is told its name and type id; these must agree
// with the records made in registerAnsi() and registerAscii().
void* makeAnsiViewer(lxhInputSource* source) { return new AnsiFileParser(source, "Ansi", 202); }
void* makeAsciiViewer(lxhInputSource* source) { return new AnsiFileParser(source, "Ascii", 203); }

// Fields not set here keep ViewerInfo's own defaults. Importer records go on with those, while
// viewer records are next passed through a fillViewerInfo(), which is why the two kinds end up
// with different text block sizes, 2048 and 32000 in the tests.
ViewerInfo startRecord(const char* name, uint16_t typeId, uint32_t flags) {
  ViewerInfo info;
  copyString(info.name, name, sizeof info.name);
  copyString(info.buildDate, kBuildDate, sizeof info.buildDate);
  info.typeId = typeId;
  info.flags = flags;
  return info;
}

void* makeHtmlViewer(lxhInputSource* source) { return new (std::nothrow) HtmlReader(source); }

void registerHtml() {
  ViewerInfo info =
      startRecord(HtmlReader::kTypeName, HtmlReader::kTypeId, ViewerInfo::kRtfOutput | ViewerInfo::kMarkHtml);
  GenericViewer::fillViewerInfo(&info);
  // Set after fillViewerInfo(), so that nothing it writes to the record can replace these two.
  info.recognize = &HtmlReader::recognize;
  info.makeViewer = &makeHtmlViewer;
  lxhRegisterViewer(&info);
}

void* makeXmlViewer(lxhInputSource* source) { return new (std::nothrow) XmlReader(source); }

void registerXml() {
  ViewerInfo info = startRecord(XmlReader::kTypeName, XmlReader::kTypeId, ViewerInfo::kRtfOutput);
  GenericViewer::fillViewerInfo(&info);
  info.recognize = &XmlReader::recognize;
  info.makeViewer = &makeXmlViewer;
  lxhRegisterViewer(&info);
}

void* makeScrambledHtmlViewer(lxhInputSource* source) { return new (std::nothrow) CryptFileReader(source); }

void registerScrambledHtml() {
  ViewerInfo info =
      startRecord(CryptFileReader::kTypeName, CryptFileReader::kTypeId, ViewerInfo::kRtfOutput | ViewerInfo::kMarkHtml);
  GenericViewer::fillViewerInfo(&info);
  info.signature = reinterpret_cast<const uint8_t*>(ScrambledSource::kSignature);
  info.signatureLength = ScrambledSource::kHeaderLength;
  info.signatureScore = 100;
  info.makeViewer = &makeScrambledHtmlViewer;
  lxhRegisterViewer(&info);
}

const uint8_t kRtfSignature[] = {'{', '\\', 'R', 'T', 'F'};

void registerRtf() {
  ViewerInfo info = startRecord("Microsoft RTF", ImportRTF::kTypeId, ViewerInfo::kMakesImport);
  info.signature = kRtfSignature;
  info.signatureLength = sizeof kRtfSignature;
  // The signature bytes are in upper case and this flag makes the comparison ignore the document's
  // case, so "{\rtf1" is recognised as well as "{\RTF1".
  info.signatureUpperCase = 1;
  info.signatureScore = 100;
  info.makeImport = &makeRtfImport;
  lxhRegisterViewer(&info);
}

void* makeHypertextViewer(lxhInputSource* source) { return new (std::nothrow) HtParser(source); }

void registerHypertext() {
  ViewerInfo info = startRecord(HtParser::kName, HtParser::kTypeId, ViewerInfo::kRtfOutput);
  GenericViewer::fillViewerInfo(&info);
  info.signature = reinterpret_cast<const uint8_t*>(HtParser::kSignature);
  info.signatureLength = HtParser::kSignatureLength;
  info.signatureUpperCase = 1;
  info.signatureScore = 100;
  info.makeViewer = &makeHypertextViewer;
  lxhRegisterViewer(&info);
}

// The record-file signature, then the title of report files.
const uint8_t kReportSignature[] = {0xFF, 'K', 'W', 'Z', '-', 'V', 'L', 'R', 'D', 0,   'S', 'e',
                                    'a',  'r', 'c', 'h', 'R', 'e', 'p', 'o', 'r', 't', '5'};

void registerSearchReport() {
  ViewerInfo info = startRecord(ImportSearchReport::kTypeName, ImportSearchReport::kTypeId,
                                ViewerInfo::kMarkReport | ViewerInfo::kMakesImport);
  info.signature = kReportSignature;
  // sizeof counts all 23 bytes; a text length would stop at the zero after "VLRD".
  info.signatureLength = sizeof kReportSignature;
  info.signatureScore = 100;
  info.makeImport = &makeSearchReportImport;
  lxhRegisterViewer(&info);
}

// A format that makes its own importer, chosen by a signature at offset
// (then by its recogniser, when it has one); without a signature it is
// chosen only by type.
void registerSignedImport(const char* name, uint16_t typeId, const uint8_t* signature, int16_t length,
                          lxhMakeImportFn make, lxhRecognizeFn recognize = nullptr, uint32_t offset = 0) {
  ViewerInfo info = startRecord(name, typeId, ViewerInfo::kMakesImport);
  // With a null signature the length and score stay at their defaults too, so the record has
  // nothing to match a document's bytes with.
  if (signature) {
    info.signature = signature;
    info.signatureLength = length;
    info.signatureOffset = offset;
    info.signatureScore = 100;
  }
  info.recognize = recognize;
  info.makeImport = make;
  lxhRegisterViewer(&info);
}

// A text viewer chosen by a signature at 0.
void registerSignedViewer(const char* name, uint16_t typeId, const uint8_t* signature, int16_t length,
                          lxhMakeViewerFn make) {
  ViewerInfo info = startRecord(name, typeId, ViewerInfo::kCharMode0);
  GenericViewer::fillViewerInfo(&info);
  info.signature = signature;
  info.signatureLength = length;
  info.signatureScore = 100;
  info.makeViewer = make;
  lxhRegisterViewer(&info);
}

void registerWordStar() {
  // Static, because the record is given the address of these bytes and not the bytes themselves;
  // the same holds for the signature arrays in registerBuiltInViewers().
  static const uint8_t version5[4] = {0x1D, 0x7D, 0x00, 0x00};
  static const uint8_t ws2000[9] = {0x7F, ' ', 'W', 'S', '2', '0', '0', '0', 0xFF};
  registerSignedImport(ImportWordStar::kVersion5Name, ImportWordStar::kVersion5TypeId, version5, sizeof version5,
                       &makeWordStarImport);
  registerSignedImport(ImportWordStar::kTypeName, ImportWordStar::kTypeId, nullptr, 0, &makeWordStarImport);
  registerSignedImport(ImportWS2000::kTypeName, ImportWS2000::kTypeId, ws2000, sizeof ws2000, &makeWS2000Import);
}

void registerAmiPro() {
  ViewerInfo info = startRecord(AmiReader::kTypeName, AmiReader::kTypeId, ViewerInfo::kRtfOutput);
  GenericViewer::fillViewerInfo(&info);
  info.signature = reinterpret_cast<const uint8_t*>(AmiReader::kSignature);
  info.signatureLength = AmiReader::kSignatureLength;
  info.signatureScore = 100;
  info.makeViewer = &makeAmiViewer;
  lxhRegisterViewer(&info);
}

// Matched as a text: block 0's text at 404 holds a backslash and two more.
void registerMultimate() {
  static uint8_t pattern[16] = {};
  std::memcpy(pattern, ImportMultimate::kIdPattern, std::strlen(ImportMultimate::kIdPattern));
  ViewerInfo info = startRecord(ImportMultimate::kTypeName, ImportMultimate::kTypeId, ViewerInfo::kMakesImport);
  info.signature = pattern;
  info.signatureLength = sizeof pattern;
  info.signatureOffset = 404;
  info.signatureWildcards = 1;
  info.signatureScore = 100;
  info.makeImport = &makeMultimateImport;
  lxhRegisterViewer(&info);
}

// Called twice: with null and 0 the record can be reached by its type id, with "*" and 10 it takes
// whatever no other format scores higher on.
void registerAnsi(const char* patterns, uint16_t patternScore) {
  ViewerInfo info = startRecord("Ansi", 202, ViewerInfo::kCharMode0);
  GenericViewer::fillViewerInfo(&info);
  info.makeViewer = &makeAnsiViewer;
  info.namePatterns = patterns;
  info.namePatternScore = patternScore;
  lxhRegisterViewer(&info);
}

void registerAscii() {
  ViewerInfo info = startRecord("Ascii", 203, 0);
  GenericViewer::fillViewerInfo(&info);
  info.makeViewer = &makeAsciiViewer;
  lxhRegisterViewer(&info);
}

// Their recognisers read the job's option binaryFiles.
void registerBinary(const char* name, uint16_t typeId, lxhMakeImportFn make,
                    ViewerRecord::SettingsRecognizeFn recognize) {
  ViewerInfo info = startRecord(name, typeId, ViewerInfo::kMakesImport | ViewerInfo::kBinary);
  // The name pattern fits any document but earns nothing, since namePatternScore is left at 0.
  // What counts is the recogniser: its 30 for a document it accepts beats the 10 of the Ansi
  // catch-all and loses to a signature's 100.
  info.namePatterns = "*\0";
  info.makeImport = make;
  // Goes to the table directly because this recogniser also takes the settings and does not fit
  // info.recognize, which stays null.
  ViewerTable::instance().registerViewer(info, recognize);
}

// Only a presentation that could be read makes a viewer, so that another
// format may take the stream.
void* makePowerPointViewer(lxhInputSource* source) {
  auto* parser = new PPointParser(source);
  if (parser->isValid()) return parser;
  delete parser;
  return nullptr;
}

void registerPowerPoint() {
  ViewerInfo info = startRecord("Microsoft PowerPoint", 230, ViewerInfo::kCharMode0);
  GenericViewer::fillViewerInfo(&info);
  // The written \0 and the literal's own zero leave an empty string after the pattern, which marks
  // the end of the list.
  info.namePatterns = "PowerPoint Document*\0";
  info.namePatternScore = 100;
  info.makeViewer = &makePowerPointViewer;
  lxhRegisterViewer(&info);
}

void registerProperties() {
  static const uint8_t signature[4] = {0xFE, 0xFF, 0x00, 0x00};
  ViewerInfo info = startRecord("Properties", 224, ViewerInfo::kRtfOutput);
  // This also supplies the function that makes the viewer; none is set below.
  PropertiesViewer::fillViewerInfo(&info);
  // A document needs both: its name must contain "summary", in either case, and its bytes must
  // start with the signature. One without the other scores 0.
  info.namePatterns = "*summary*\0";
  info.namePatternScore = 100;
  info.signature = signature;
  info.signatureLength = sizeof signature;
  info.signatureScore = 100;
  lxhRegisterViewer(&info);
}

void* makeExcelViewer(lxhInputSource* source) { return new ExcelParser(source); }

void registerTextSplitter(lx::SplittingRulesSource rules) {
  // The source has to be in place before splittingRules() is asked for the rules. Without rules or
  // patterns the record is still registered, and null is passed for its patterns.
  lx::setSplittingRulesSource(rules);
  StringList patterns(1024);
  if (const FileSplittingRules* current = lx::splittingRules()) current->collectPatterns(patterns);
  ViewerInfo info;
  TextSplitter::fillViewerInfo(&info, patterns.count() > 0 ? patterns.text() : nullptr);
  lxhRegisterViewer(&info);
}

void registerMailbox() {
  ViewerInfo info;
  EudoraContainer::fillViewerInfo(&info);
  lxhRegisterViewer(&info);
}

}  // namespace

void registerBuiltInViewers(const BuiltInViewerSettings& settings) {
  Stopwatch watch;
  watch.start();
  // The order is part of the format table: the last registered is scored
  // first and wins a tie.
  registerHtml();
  registerRtf();
  registerAnsi(nullptr, 0);  // reachable by type id only
  registerXml();
  registerPowerPoint();
  // One viewer for every Word version: the file information tells them apart.
  static const uint8_t word[4][2] = {{0x9B, 0xA5}, {0xDB, 0xA5}, {0xDC, 0xA5}, {0xEC, 0xA5}};
  registerSignedViewer("Microsoft Word 1.x", 216, word[0], 2, &makeWinWordViewer);
  // Word 1.x and 2.x share type id 216. A name looked up by that id is the one registered last,
  // "Microsoft Word 2.x", so swapping the two lines would change it.
  registerSignedViewer("Microsoft Word 2.x", 216, word[1], 2, &makeWinWordViewer);
  registerSignedViewer("Microsoft Word 6.x", 217, word[2], 2, &makeWinWordViewer);
  registerSignedViewer("Microsoft Word 97", 228, word[3], 2, &makeWinWordViewer);
  static const uint8_t wordPerfect[4] = {0xFF, 'W', 'P', 'C'};
  // Three formats carry the same four bytes, the embedded kind at offset 4 instead of 0, so each
  // needs its recogniser to claim or refuse a document.
  registerSignedImport(ImportWordPerfect::kTypeName, ImportWordPerfect::kTypeId, wordPerfect, 4, &makeWordPerfectImport,
                       &recognizeWordPerfect);
  registerSignedImport(ImportWordPerfect6::kTypeName, ImportWordPerfect6::kTypeId, wordPerfect, 4,
                       &makeWordPerfect6Import, &recognizeWordPerfect6);
  registerSignedImport(ImportWordPerfect6::kEmbeddedTypeName, ImportWordPerfect6::kEmbeddedTypeId, wordPerfect, 4,
                       &makeEmbeddedWordPerfect6Import, &recognizeEmbeddedWordPerfect6, 4);
  registerSignedImport(ImportWP42::kTypeName, ImportWP42::kTypeId, nullptr, 0, &makeWP42Import);  // by type only
  registerAscii();
  registerBinary("Binary (Filtered)", 207, &makeBinaryFilteredImport, &recognizeBinaryFiltered);
  registerBinary("Binary (skipped)", 204, &makeBinarySkippedImport, &recognizeBinarySkipped);
  registerAmiPro();
  registerMultimate();
  registerHypertext();
  // Word for DOS and Write share a signature; their recognisers decide.
  static const uint8_t dosWord[6] = {0x31, 0xBE, 0x00, 0x00, 0x00, 0xAB};
  registerSignedImport(ImportMSWord::kTypeName, ImportMSWord::kTypeId, dosWord, 6, &makeMSWordImport,
                       &recognizeMSWordForDos);
  // Registered after Word for DOS and so scored before it. Each recogniser must refuse the other's
  // documents, since both signatures match with a score of 100.
  registerSignedImport("Microsoft Write", 215, dosWord, 6, &makeMSWordImport, &recognizeMSWrite);
  static const uint8_t works[4][3] = {{0x01, 0xFE, 0x01}, {0x06, 0xFE, 0x01}, {0x04, 0xFE, 0x01}, {0x04, 0xFE, 0x0D}};
  // Four signatures under one name and type id: a record holds a single signature, so each gets a
  // record of its own.
  for (const uint8_t* signature : works) registerSignedImport("Microsoft Works", 210, signature, 3, &makeMSWorksImport);
  registerWordStar();
  registerSearchReport();
  static const uint8_t compound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  registerSignedImport("OLE 2.0 Compound Doc", 205, compound, 8, &makeCompoundImport);
  registerProperties();
  registerScrambledHtml();
  static const uint8_t biff5[6] = {0x09, 0x08, 0x08, 0x00, 0x00, 0x05};
  static const uint8_t biff8[6] = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06};
  // One viewer for both: it tells BIFF5 from BIFF8 by the first record.
  registerSignedViewer("Microsoft Excel", 225, biff5, 6, &makeExcelViewer);
  registerSignedViewer("Microsoft Excel 97", 229, biff8, 6, &makeExcelViewer);
  registerTextSplitter(settings.splittingRules);
  registerMailbox();
  ZipRegistration::instance().registerZip(settings.homeFolder, settings.libraryFolder);
  // Must keep a low score: as the last registered it wins every tie.
  registerAnsi("*\0", 10);  // the catch-all
  // The time includes the search for the unzip module and its loading.
  watch.stop();
  char text[64];
  debugLogString("Register viewers complete -- time = ", watch.text(text, 3));
}
