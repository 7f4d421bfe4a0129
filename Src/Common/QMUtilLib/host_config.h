// Readers of the host's setting groups below the current vendor root: each
// is an aggregate of typed registry values, built at once and read value by
// value when asked; a missing value answers its default and is written back
// where the root allows it (the user's settings, root kind 2), while the
// machine's (kind 3) are read, from the legacy vendor tree when need be, and
// never written.
#pragma once

#include <string>
#include <vector>

#include "reg_key_str.h"
#include "reg_value.h"

// Names of values and keys that belong to the host's installation.
constexpr const char16_t* kHostEditionCode = u"EditionCode";
constexpr const char16_t* kHostSpoolFolder = u"SpoolDir";
constexpr const char16_t* kPageViewerPdfResolution = u"PageLensPDFRes";
constexpr const char16_t* kPageViewerCustomPdfResolution = u"PageLensCustomPDFRes";
constexpr const char16_t* kOnlineOfferShownMachine = u"OnlineOfferShown";
constexpr const char16_t* kOnlineOfferShownUser = u"OnlineOfferShownUser";
constexpr const char16_t* kLegacyScannersSwitch = u"OskwellScanners";
constexpr const char16_t* kInternalRevision = u"InternalRevision";
constexpr const char16_t* kSimpleSearchSetting = u"QuickFindMode";
constexpr const char16_t* kSearchablePdfWithOcr = u"SearchablePDFWithOCR";
constexpr const char16_t* kResourceLibraryValue = u"ResourceLibrary";
constexpr const char16_t* kResourceLibraryFile = u"QuillRes.dll";
constexpr const char16_t* kLiveUpdatePoolKey = u"Updraft\\Product Pool";

// "Quillmark\Quillmark User Preferences", the user's (kind 2).
struct HostUserPreferences {
  HostUserPreferences();

  RegKeySTR NewItemUnits;
  RegKeySTR NewItemResolution;
  RegKeyDWORD NewItemImageType;
  RegKeySTR NewItemWidth;
  RegKeySTR NewItemHeight;
  RegKeySTR ImpExpDir;
  RegKeySTR ImportFormat;
  RegKeySTR ExportFormat;
  RegKeyBOOL SaveAllForAllItems;
  RegKeyBOOL OleEmbedFullSize;
  RegKeyBOOL DoAutoSave;
  RegKeySTR ImageSizeResolutionUnits;
  RegKeySTR ImageSize2ResolutionUnits;
  RegKeySTR ImageSizeWidthUnits;
  RegKeyDWORD JpegQuality;
  RegKeyDWORD JpegQualityRadio;
  RegKeyBOOL UseMRC;
  RegKeyDWORD ExportImageResolution;
  RegKeyDWORD ExportImageColor;
  RegKeyBOOL AutoLaunchForeignItem;
  RegKeyBOOL ShowGrayDesktopBackground;
  RegKeySTR NewItemNameFormat;
  RegKeyBOOL NewItemNameFormatDayLeadingZeroes;
  RegKeyBOOL OpenMultiInstance;
  RegKeyBOOL NewItemNameFormatUseCustom;
  RegKeySTR NewItemNameFormatCustomPattern;
  RegKeySTR DefaultNewFolderName;
  RegKeyBOOL ShowNewFolderDlg;
  RegKeyDWORD DefaultFolderColor;
  RegKeyDWORD UntitledNameIndex;
  RegKeyDWORD UntitledNameDayno;
  RegKeyBOOL AutoArrange;
  RegKeyDWORD ArrangeBy;
  RegKeyDWORD PDFNormalRenderRes;
  RegKeyBOOL DoNotDeleteTempFiles;
  RegKeyBOOL PrintablePDFNote;
  RegKeyBOOL PrintablePDFText;
  RegKeyBOOL PrintablePDFHighlight;
  RegKeyBOOL PrintablePDFLine;
  RegKeyBOOL PrintablePDFScribble;
  RegKeyBOOL PrintablePDFStamp;
  RegKeyBOOL FileNameExtension;
  RegKeyBOOL PropPaneShowed;
  RegKeyDWORD PageLensPDFRes;
  RegKeyDWORD PageLensCustomPDFRes;
  RegKeyBOOL ShowPageTitles;
  RegKeySTR ImportPDFPageFolder;
  RegKeyBOOL ShowToolTips;
  RegKeyDWORD DefaultZoom;
  RegKeyBOOL ApplyDefaultPage;
  RegKeyDWORD ItemCount;
  RegKeyDWORD PDFEImageType;
  RegKeyDWORD PDFEResolution;
  RegKeyBOOL PDFESearchable;
  RegKeyBOOL PDFECopy;
  RegKeyBOOL PDFEDefault;
  RegKeyBOOL PDFEDontShow;
  RegKeyBOOL DoNotShowStarter;
  RegKeyDWORD StarterHWnd;
  RegKeyDWORD ItemDoubleClickAction;
  RegKeyBOOL NewStyleThumbs;
  RegKeyBOOL TruncateLongItemName;
  RegKeyDWORD SaveAsPDFFlavor;
  RegKeyDWORD SaveAsPDFOptimizeImage;
  RegKeyDWORD PrintDrvrOutFmt;
  RegKeyDWORD ItemNumbering;
  RegKeyDWORD PDFSecurity;
  RegKeyBOOL DeleteOCRCacheRecursive;
  RegKeySTR ScanDocName;
  RegKeyBOOL ScanDocNameIsCustom;
  RegKeyBOOL ScanPrefixNameIsCustom;
  RegKeySTR ScanPrefixName;
  RegKeySTR ScanSuffixName;
  RegKeySTR ScanSeparatorName;
};

// "Quillmark", the machine's (kind 3).
struct HostVersionInfo {
  HostVersionInfo();

  RegKeySTR EditionCode;
  RegKeySTR ProductVersion;
  RegKeySTR ProductName;
};

// "Quillmark\Directories": the machine's folders (kind 3) and the user's (kind 2).
struct HostDirectories {
  HostDirectories();

  RegKeySTR VexProgram;
  RegKeySTR VexData;
  RegKeySTR Inso;
  RegKeySTR ConfigDir;
  RegKeySTR VexUtilities;
  RegKeySTR SpoolDir;
  RegKeySTR DefaultDeskop;  // the value's name is spelt so
  RegKeySTR QuillmarkFolder;
  RegKeySTR UserDataDir;
  RegKeySTR UserExportImportDir;
};

// "Features" of "Quillmark\Version", the machine's.
struct HostFeatures {
  HostFeatures();

  RegKeyDWORD Features;
};

// "Quillmark\Config": the machine's switches (kind 3) and the user's (kind 2).
struct HostConfig {
  HostConfig();

  RegKeyBOOL AllowImageSize;
  RegKeyBOOL AllowImageType;
  RegKeyBOOL AllowFitToWindow;
  RegKeyBOOL IgnoreReboot;
  RegKeyBOOL AllowMultipleDesktops;
  RegKeyBOOL AllowNetworkSharing;
  RegKeyBOOL AllowDesktopName;
  RegKeySTR DefaultDesktopName;
  RegKeySTR ResourceLibrary;
  RegKeyBOOL EnableLZW;
  RegKeyBOOL EnableFPX;
  RegKeyBOOL LocalConfigData;
  RegKeyBOOL SearchStatus;
  RegKeyBOOL AllowPasswords;
  RegKeyDWORD OnlineOfferShownMachine;
  RegKeyDWORD OnlineOfferShownUser;
  RegKeyDWORD DesktopJPEGRadio;
  RegKeyBOOL OEMTwain;
  RegKeyBOOL LegacyScanners;
  RegKeyBOOL LoadISIS;
  RegKeyDWORD Language;
  RegKeyDWORD InternalRevision;
  RegKeyDWORD SimpleSearch;
  RegKeyBOOL ODMA;
  RegKeyDWORD LocalTNCacheIFS;
  RegKeyDWORD AlwaysTNCacheNetwork;
  RegKeyBOOL SearchablePdfWithOcr;
  RegKeyBOOL EasterBunny;
  RegKeyBOOL AllowWebUpdateOnInit;
  RegKeyBOOL DisableDesktopDelivery;
  RegKeyBOOL ProcessExcreatorsIni;
};

// Bits 0, 1 and 2 of "Features".
int32_t HasFeatureBit0();
int32_t HasFeatureBit1();
int32_t HasFeatureBit2();

// "DisableDesktopDelivery" is 1; read once per process.
bool IsDesktopDeliveryDisabled();

// The document import filters' folder: "Inso" when it is set, else
// "VexUtilities" with "/Inso" below it; without a trailing '/'.
std::u16string GetImportFiltersFolder();

// The texts of every value of "Quillmark\ScannerHelpFiles" (the machine's).
void ReadScannerHelpFiles(std::vector<std::u16string>* list);

std::u16string GetHostEditionCode();

// The DWORD named by the edition code in the live-update component's
// "Product Pool" key of HKEY_CLASSES_ROOT; 0 without an edition code.
int32_t IsLiveUpdateRegistered();
