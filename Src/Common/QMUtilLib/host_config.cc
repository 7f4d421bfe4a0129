/*
 * Binds typed registry values to their place in the registry: each constructor gives a field its
 * root, section, value name and default, and a value is read through the field's own Get. The free
 * functions below build one of these aggregates for the length of a call, take the value they need
 * and let it go, so the next call reads again. The one state kept between calls is the
 * desktop-delivery answer, an atomic that is settled on first use.
 */
#include "host_config.h"

#include <atomic>

#include "system_services.h"

namespace {

// The root decides more than the place: a default read through kUser is stored there, while a read
// through kMachine leaves the registry as it was. Moving a field from one root to the other
// therefore changes both who shares it and whether reading it writes.
constexpr RegRoot kUser(RegRoot::RegRootUserLegacy);
constexpr RegRoot kMachine(RegRoot::RegRootMachineLegacy);

// -1 until "DisableDesktopDelivery" has been read.
std::atomic<int32_t> gDesktopDeliveryDisabled{-1};

// Shifts the wanted bit down to position 0 and masks off the rest. With Features at 5 (binary
// 101), bit 0 gives 1, bit 1 gives 5 >> 1 = 2 and so 0, and bit 2 gives 1. The mask also drops
// whatever a shift of a negative number brings in from the top. A missing value reads as 0, which
// leaves every bit clear.
int32_t featureBit(int bit) {
  HostFeatures features;
  return (features.Features.Get() >> bit) & 1;
}

// Section paths are relative: the vendor part in front of them comes from the RegRoot, which is
// how the same path can be found below the current or the legacy vendor's key.
RegSection preferences() { return RegSection(kUser, u"Quillmark\\Quillmark User Preferences"); }
RegSection version() { return RegSection(kMachine, u"Quillmark"); }
RegSection directories(RegRoot root) { return RegSection(root, u"Quillmark\\Directories"); }
RegSection config(RegRoot root) { return RegSection(root, u"Quillmark\\Config"); }

}  // namespace

// Fields are initialized in the order the struct declares them, so keep this list in the same
// order. The kind of default has to match the field: NewItemResolution is a text, u"200", while
// PDFNormalRenderRes is the number 200, and swapping the kinds would change the type stored in the
// user's registry. The test's tables repeat these defaults, so a change here needs the same change
// there.
HostUserPreferences::HostUserPreferences()
    : NewItemUnits(preferences(), u"NewItemUnits", u""),
      NewItemResolution(preferences(), u"NewItemResolution", u"200"),
      NewItemImageType(preferences(), u"NewItemImageType", 1),
      NewItemWidth(preferences(), u"NewItemWidth", u"1700"),
      NewItemHeight(preferences(), u"NewItemHeight", u"2000"),
      ImpExpDir(preferences(), u"ImpExpDir", u""),
      ImportFormat(preferences(), u"ImportFormat", u""),
      ExportFormat(preferences(), u"ExportFormat", u""),
      SaveAllForAllItems(preferences(), u"SaveAllForAllItems", 1),
      OleEmbedFullSize(preferences(), u"OleEmbedFullSize", 1),
      DoAutoSave(preferences(), u"DoAutoSave", 0),
      ImageSizeResolutionUnits(preferences(), u"ImageSizeResolutionUnits", u""),
      ImageSize2ResolutionUnits(preferences(), u"ImageSize2ResolutionUnits", u""),
      ImageSizeWidthUnits(preferences(), u"ImageSizeWidthUnits", u""),
      JpegQuality(preferences(), u"JpegQuality", 90),
      JpegQualityRadio(preferences(), u"JpegQualityRadio", 0),
      UseMRC(preferences(), u"UseMRC", 0),
      ExportImageResolution(preferences(), u"ExportImageResolution", 0),
      ExportImageColor(preferences(), u"ExportImageColor", 0),
      AutoLaunchForeignItem(preferences(), u"AutoLaunchForeignItem", 0),
      ShowGrayDesktopBackground(preferences(), u"ShowGrayDesktopBackground", 0),
      NewItemNameFormat(preferences(), u"NewItemNameFormat", u""),
      NewItemNameFormatDayLeadingZeroes(preferences(), u"NewItemNameFormatDayLeadingZeroes", 0),
      OpenMultiInstance(preferences(), u"OpenMultiInstance", 0),
      NewItemNameFormatUseCustom(preferences(), u"NewItemNameFormatUseCustom", 0),
      NewItemNameFormatCustomPattern(preferences(), u"NewItemNameFormatCustomPattern", u""),
      DefaultNewFolderName(preferences(), u"DefaultNewFolderName", u""),
      ShowNewFolderDlg(preferences(), u"ShowNewFolderDlg", 1),
      DefaultFolderColor(preferences(), u"DefaultFolderColor", 0x96FFFF),
      UntitledNameIndex(preferences(), u"UntitledNameIndex", 0),
      UntitledNameDayno(preferences(), u"UntitledNameDayno", 0),
      AutoArrange(preferences(), u"AutoArrange", 0),
      ArrangeBy(preferences(), u"ArrangeBy", 0),
      PDFNormalRenderRes(preferences(), u"PDFNormalRenderRes", 200),
      DoNotDeleteTempFiles(preferences(), u"DoNotDeleteTempFiles", 0),
      PrintablePDFNote(preferences(), u"PrintablePDFNote", 1),
      PrintablePDFText(preferences(), u"PrintablePDFText", 1),
      PrintablePDFHighlight(preferences(), u"PrintablePDFHighlight", 1),
      PrintablePDFLine(preferences(), u"PrintablePDFLine", 1),
      PrintablePDFScribble(preferences(), u"PrintablePDFScribble", 1),
      PrintablePDFStamp(preferences(), u"PrintablePDFStamp", 1),
      FileNameExtension(preferences(), u"FileNameExtension", 0),
      PropPaneShowed(preferences(), u"PropPaneShowed", 0),
      PageLensPDFRes(preferences(), kPageViewerPdfResolution, 3),
      PageLensCustomPDFRes(preferences(), kPageViewerCustomPdfResolution, 0),
      ShowPageTitles(preferences(), u"ShowPageTitles", 1),
      ImportPDFPageFolder(preferences(), u"ImportPDFPageFolder", u""),
      ShowToolTips(preferences(), u"ShowToolTips", 1),
      DefaultZoom(preferences(), u"DefaultZoom", 0),
      ApplyDefaultPage(preferences(), u"ApplyDefaultPage", 1),
      ItemCount(preferences(), u"ItemCount", 1000),
      PDFEImageType(preferences(), u"PDFEImageType", 2),
      PDFEResolution(preferences(), u"PDFEResolution", 2),
      PDFESearchable(preferences(), u"PDFESearchable", 0),
      PDFECopy(preferences(), u"PDFECopy", 1),
      PDFEDefault(preferences(), u"PDFEDefault", 0),
      PDFEDontShow(preferences(), u"PDFEDontShow", 0),
      DoNotShowStarter(preferences(), u"DoNotShowStarter", 0),
      StarterHWnd(preferences(), u"StarterHWnd", 0),
      ItemDoubleClickAction(preferences(), u"ItemDoubleClickAction", 0),
      NewStyleThumbs(preferences(), u"NewStyleThumbs", 1),
      TruncateLongItemName(preferences(), u"TruncateLongItemName", 1),
      SaveAsPDFFlavor(preferences(), u"SaveAsPDFFlavor", 0),
      SaveAsPDFOptimizeImage(preferences(), u"SaveAsPDFOptimizeImage", 1),
      PrintDrvrOutFmt(preferences(), u"PrintDrvrOutFmt", 1),
      ItemNumbering(preferences(), u"ItemNumbering", 0),
      PDFSecurity(preferences(), u"PDFSecurity", 0),
      DeleteOCRCacheRecursive(preferences(), u"DeleteOCRCacheRecursive", 1),
      ScanDocName(preferences(), u"ScanDocName", u""),
      ScanDocNameIsCustom(preferences(), u"ScanDocNameIsCustom", 1),
      ScanPrefixNameIsCustom(preferences(), u"ScanPrefixNameIsCustom", 0),
      ScanPrefixName(preferences(), u"ScanPrefixName", u""),
      ScanSuffixName(preferences(), u"ScanSuffixName", u""),
      ScanSeparatorName(preferences(), u"ScanSeparatorName", u" ") {}

// The empty default of EditionCode is what IsLiveUpdateRegistered takes as no edition.
HostVersionInfo::HostVersionInfo()
    : EditionCode(version(), kHostEditionCode, u""),
      ProductVersion(version(), u"ProductVersion", u"11.1"),
      ProductName(version(), u"ProductName", u"Halvorn Quillmark 11.1") {}

// An empty text is the default throughout, so a caller has to take empty as "not set" and find its
// own fallback, as GetImportFiltersFolder does. DefaultDeskop, QuillmarkFolder and
// UserExportImportDir are the user's; the others are the machine's.
HostDirectories::HostDirectories()
    : VexProgram(directories(kMachine), u"VexProgram", u""),
      VexData(directories(kMachine), u"VexData", u""),
      Inso(directories(kMachine), u"Inso", u""),
      ConfigDir(directories(kMachine), u"ConfigDir", u""),
      VexUtilities(directories(kMachine), u"VexUtilities", u""),
      SpoolDir(directories(kMachine), kHostSpoolFolder, u""),
      DefaultDeskop(directories(kUser), u"DefaultDeskop", u""),
      QuillmarkFolder(directories(kUser), u"QuillmarkFolder", u""),
      UserDataDir(directories(kMachine), u"UserDataDir", u""),
      UserExportImportDir(directories(kUser), u"UserExportImportDir", u"") {}

HostFeatures::HostFeatures() : Features(kMachine, u"Quillmark\\Version", u"Features", 0) {}

// Machine and user values share one section path and differ only in the root passed to config().
// Some value names differ from their field: LegacyScanners reads "OskwellScanners" and
// SimpleSearch reads "QuickFindMode", so a search for the field's name does not find the stored
// value.
HostConfig::HostConfig()
    : AllowImageSize(config(kMachine), u"AllowImageSize", 0),
      AllowImageType(config(kMachine), u"AllowImageType", 0),
      AllowFitToWindow(config(kMachine), u"AllowFitToWindow", 0),
      IgnoreReboot(config(kMachine), u"IgnoreReboot", 0),
      AllowMultipleDesktops(config(kMachine), u"AllowMultipleDesktops", 0),
      AllowNetworkSharing(config(kMachine), u"AllowNetworkSharing", 0),
      AllowDesktopName(config(kMachine), u"AllowDesktopName", 0),
      DefaultDesktopName(config(kUser), u"DefaultDesktopName", u""),
      ResourceLibrary(config(kMachine), kResourceLibraryValue, kResourceLibraryFile),
      EnableLZW(config(kMachine), u"EnableLZW", 0),
      EnableFPX(config(kMachine), u"EnableFPX", 1),
      LocalConfigData(config(kUser), u"LocalConfigData", 0),
      SearchStatus(config(kUser), u"SearchStatus", 0),
      AllowPasswords(config(kMachine), u"AllowPasswords", 0),
      OnlineOfferShownMachine(config(kMachine), kOnlineOfferShownMachine, 0),
      OnlineOfferShownUser(config(kUser), kOnlineOfferShownUser, 0),
      DesktopJPEGRadio(config(kUser), u"DesktopJPEGRadio", 1),
      OEMTwain(config(kMachine), u"OEMTwain", 0),
      LegacyScanners(config(kMachine), kLegacyScannersSwitch, 0),
      LoadISIS(config(kMachine), u"LoadISIS", 0),
      Language(config(kUser), u"Language", 1033),
      InternalRevision(config(kMachine), kInternalRevision, 473),
      SimpleSearch(config(kUser), kSimpleSearchSetting, 0),
      ODMA(config(kMachine), u"ODMA", 0),
      LocalTNCacheIFS(config(kMachine), u"LocalTNCacheIFS", 1),
      AlwaysTNCacheNetwork(config(kMachine), u"AlwaysTNCacheNetwork", 0),
      SearchablePdfWithOcr(config(kMachine), kSearchablePdfWithOcr, 1),
      EasterBunny(config(kMachine), u"EasterBunny", 1),
      AllowWebUpdateOnInit(config(kMachine), u"AllowWebUpdateOnInit", 1),
      DisableDesktopDelivery(config(kMachine), u"DisableDesktopDelivery", 0),
      ProcessExcreatorsIni(config(kMachine), u"ProcessExcreatorsIni", 0) {}

// Each call builds a new HostFeatures, so a changed value shows at the next call, unlike the
// answer of IsDesktopDeliveryDisabled.
int32_t HasFeatureBit0() { return featureBit(0); }
int32_t HasFeatureBit1() { return featureBit(1); }
int32_t HasFeatureBit2() { return featureBit(2); }

bool IsDesktopDeliveryDisabled() {
  // Threads that arrive together may all see -1 and each read the registry. That needs no lock,
  // since each stores a finished 0 or 1 and a later call takes whichever was stored last.
  int32_t known = gDesktopDeliveryDisabled.load();
  if (known < 0) {
    HostConfig config;
    // Anything but 1 is folded to 0, so the stored answer can never be negative and look unread
    // again.
    known = config.DisableDesktopDelivery.Get() == 1 ? 1 : 0;
    gDesktopDeliveryDisabled.store(known);
  }
  return known == 1;
}

std::u16string GetImportFiltersFolder() {
  HostDirectories dirs;
  std::u16string folder;
  if (dirs.Inso.Exists()) folder = dirs.Inso.Get();
  // A value that is there but empty counts the same as a missing one. Both fall back to
  // VexUtilities.
  if (folder.empty()) {
    folder = dirs.VexUtilities.Get();
    // The slash is added only where it is missing, so "/opt/qm" and "/opt/qm/" both give
    // "/opt/qm/Inso". With no VexUtilities either, the answer is "/Inso".
    if (folder.empty() || folder.back() != u'/') folder += u'/';
    folder += u"Inso";
  }
  // Matters for a folder taken from Inso itself, such as "/opt/filters/"; the fallback already
  // ends in "Inso". One slash is removed, not a run of them.
  if (!folder.empty() && folder.back() == u'/') folder.pop_back();
  return folder;
}

void ReadScannerHelpFiles(std::vector<std::u16string>* list) {
  list->clear();
  RegSection section(kMachine, u"Quillmark\\ScannerHelpFiles");
  char16_t name[kRegNameUnits];
  // Indexes run from 0 until EnumValue answers false. The name buffer is reused, so each value has
  // to be read before the next step overwrites it.
  for (uint32_t i = 0; section.EnumValue(i, name); ++i) {
    // A value that is not text, such as a DWORD, does not count as existing for a RegKeySTR and is
    // left out of the list.
    RegKeySTR value(section, name, u"");
    if (value.Exists()) list->push_back(value.Get());
  }
}

// Returns a string of its own, since info ends with the call.
std::u16string GetHostEditionCode() {
  HostVersionInfo info;
  return info.EditionCode.Get();
}

// Answers the stored DWORD itself and not just 0 or 1: a stored 7 comes back as 7, so callers
// should test for non-zero.
int32_t IsLiveUpdateRegistered() {
  std::u16string edition = GetHostEditionCode();
  // An empty value name stands for a key's default value in the registry, so without this check
  // the lookup would ask for an unrelated value.
  if (edition.empty()) return 0;
  return ReadRegDword(lx::HKEY_CLASSES_ROOT, kLiveUpdatePoolKey, edition, 0);
}
