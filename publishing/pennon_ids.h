// Numbers of the templates and texts of the resource library, libPennon.so
// ("Pennon.dll"), built from pennon/Pennon.txt.
#pragma once

#include <cstdint>

// Dialog templates.
constexpr int32_t kTemplateOptionsSheet = 5700;
// The options sheet holds its pages in the order 5701, 5703, 5702, so the numbers here do not give
// the order of the tabs.
constexpr int32_t kTemplatePublishPage = 5701;
constexpr int32_t kTemplateFormatPage = 5702;
constexpr int32_t kTemplateFileInfoPage = 5703;
constexpr int32_t kTemplateMainFrame = 5704;
constexpr int32_t kTemplateTitleDialog = 5705;
// Template numbers have gaps; 5706 stays unused, and the library's test expects loading it to
// fail.
constexpr int32_t kTemplateCaptionsDialog = 5707;
// Its password field has the same control id, 5735, as the title dialog's edit. That is no clash,
// because control ids need to be unique only within one template.
constexpr int32_t kTemplatePasswordDialog = 5710;
constexpr int32_t kTemplateGenerateDialog = 5711;
constexpr int32_t kTemplateUploadDialog = 5712;

// The title dialog's edit.
constexpr int32_t kTitleEdit = 5735;

// Texts.
constexpr uint32_t kTextSessionFailed = 5783;
// A new text also belongs in kTextIds of pennon_test.cc, or its absence from the library goes
// unnoticed there.
constexpr uint32_t kTextSessionHint = 5784;
constexpr uint32_t kTextConnectFailed = 5785;
constexpr uint32_t kTextCloseFailed = 5786;
constexpr uint32_t kTextSendFailed = 5789;
constexpr uint32_t kTextSendHint = 5790;
constexpr uint32_t kTextCopyFailed = 5791;
constexpr uint32_t kTextNoCommandLine = 5792;
// The wording must hold its placeholder exactly once. Ids with placeholders are listed in
// kPatterns of the test along with the arguments they take.
constexpr uint32_t kTextPageFailed = 5793;  // %s page or folder
constexpr uint32_t kTextThumbnailFailed = 5794;
constexpr uint32_t kTextPublished = 5795;
constexpr uint32_t kTextNoOutputFolder = 5796;
constexpr uint32_t kTextNoPageToModify = 5797;
constexpr uint32_t kTextPageToModifyMissing = 5798;
// Asked with Yes and No when the password dialog is cancelled. Yes ends the dialog, so the wording
// must be a question where Yes means stopping.
constexpr uint32_t kTextStopUpload = 5799;
constexpr uint32_t kTextFolderNotFull = 5800;
constexpr uint32_t kTextPageNotValid = 5801;
constexpr uint32_t kTextPageOtherDrive = 5802;
constexpr uint32_t kTextThumbnailsPerRow = 5803;
constexpr uint32_t kTextNoTitle = 5804;
constexpr uint32_t kTextNoEditor = 5805;
constexpr uint32_t kTextNoServer = 5806;
constexpr uint32_t kTextNoUser = 5807;
constexpr uint32_t kTextNoPassword = 5808;
constexpr uint32_t kTextNoScreenName = 5809;
constexpr uint32_t kTextOnlineHint = 5810;
constexpr uint32_t kTextLocalFile = 5811;   // %s local path
constexpr uint32_t kTextRemoteFile = 5812;  // %s remote path
constexpr uint32_t kTextNoBackground = 5813;
constexpr uint32_t kTextNoItems = 5814;
constexpr uint32_t kTextNoPages = 5815;
// The numbers name the arguments, so the wording may put key before section; the test wants each
// once, in any order.
constexpr uint32_t kTextTitleTooLong = 5816;  // %1 section, %2 key
// Must read the same as kTextDefaultPageTitle, so a change to either wording has to be made to
// both.
constexpr uint32_t kTextUntitledPage = 5817;
constexpr uint32_t kTextEntryNotUsable = 5818;      // %1 section, %2 key
constexpr uint32_t kTextNoFile = 5819;              // %1 section, %2 key
constexpr uint32_t kTextStackTitleTooLong = 5820;   // %s section
constexpr uint32_t kTextRemoteCreateFailed = 5821;  // %s remote path
constexpr uint32_t kTextFtpHint = 5822;
// These placeholders are filled by position: sent must come before size in the wording, or the two
// figures change places.
constexpr uint32_t kTextBytesSent = 5823;      // %d sent, %d size
constexpr uint32_t kTextServerAndUser = 5825;  // %1 server, %2 user
constexpr uint32_t kTextUploadCaption = 5827;
constexpr uint32_t kTextFtpCaption = 5828;
constexpr uint32_t kTextConnecting = 5829;
constexpr uint32_t kTextLoggingIn = 5830;
constexpr uint32_t kTextFinished = 5831;
constexpr uint32_t kTextSignOn = 5832;
constexpr uint32_t kTextOnlineCaption = 5833;
constexpr uint32_t kTextSendingFiles = 5834;
// Also the caption of the question asked when the password dialog is cancelled.
constexpr uint32_t kTextDialogCaption = 5836;
constexpr uint32_t kTextEditorFailed = 5837;    // %s editor
constexpr uint32_t kTextItemPageFailed = 5838;  // %s page
constexpr uint32_t kTextMergeFailed = 5839;     // %1 document, %2 page
// The wording ends in a blank because a path follows on the same line; the same holds for 5841,
// 5846, 5847 and 5868.
constexpr uint32_t kTextBackgroundTarget = 5840;
constexpr uint32_t kTextCopyTarget = 5841;
constexpr uint32_t kTextPreparing = 5842;
// Although numbered, the page must stand before the count here, as the test checks their order.
constexpr uint32_t kTextWritingPage = 5843;  // %1 page, %2 count
constexpr uint32_t kTextDefaultPageTitle = 5844;
constexpr uint32_t kTextGeneratorLine = 5845;
constexpr uint32_t kTextBackgroundSource = 5846;
constexpr uint32_t kTextBackgroundCopyTarget = 5847;
constexpr uint32_t kTextNoBrowser = 5848;
constexpr uint32_t kTextBrowserFailed = 5849;
constexpr uint32_t kTextPageStepCaption = 5850;
constexpr uint32_t kTextPageTitleLabel = 5851;
constexpr uint32_t kTextPageCaptionLabel = 5852;
constexpr uint32_t kTextPublicationStepCaption = 5853;
constexpr uint32_t kTextPublicationTitleLabel = 5854;
constexpr uint32_t kTextPublicationDescriptionLabel = 5855;
constexpr uint32_t kTextAddBackgroundsTitle = 5856;
// A filter is one name and wildcard pair closed by two bars, three bars in all; 5865 and 5867
// follow the same form.
constexpr uint32_t kTextAddBackgroundsFilter = 5857;
constexpr uint32_t kTextBackgroundExists = 5858;
constexpr uint32_t kTextReplaceBackground = 5859;
constexpr uint32_t kTextBackgroundsCaption = 5860;
constexpr uint32_t kTextBackgroundCopyFailed = 5861;  // %s target
constexpr uint32_t kTextEditorBrowseTitle = 5862;
constexpr uint32_t kTextFolderBrowseTitle = 5863;
constexpr uint32_t kTextPageBoxCaption = 5864;
constexpr uint32_t kTextEditorFilter = 5865;
constexpr uint32_t kTextPageBrowseTitle = 5866;
constexpr uint32_t kTextPageFilter = 5867;
constexpr uint32_t kTextCopySource = 5868;
// The number before this one, 5869, is not a text, and the test expects loading it as one to fail.
constexpr uint32_t kTextDefaultFolderName = 5870;
constexpr uint32_t kTextEditorMissing = 5871;
constexpr uint32_t kTextRenditionExists = 5872;     // %s target
constexpr uint32_t kTextRemoteFolderFailed = 5873;  // %s folder
