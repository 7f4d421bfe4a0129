// The records of the lxhvb exports, through which Visual Basic programs and
// the automation objects drive the engine. Words in the documented order;
// texts are pointers to 8-bit NUL-terminated strings in the engine's code
// page (or null), client objects IDispatch pointers or VARIANTs, and the
// exports never free what they are handed. Packed, pointers native:
//
//   VbInitInfo    HomeDir WorkDir InitFlags MessageBuffer MessageBufferSize
//                 MessageHandler(VARIANT) Initialized reserved[20]
//   VbIndexJob    IndexName IndexPath Action Flags ToAddDir ToAddDirListName
//                 ToAddIncludeFilters ToAddExcludeFilters ToRemoveListName
//                 Result ToAddFileListName StoredFields DataSource
//                 ErrorHandler reserved[8]
//   VbSearchJob   Request DirToSearch DirListName IncludeFilters
//                 ExcludeFilters IndexesToSearch OutputListingName
//                 SearchFlags Fuzziness ListingFlags SortFlags FileCount
//                 HitCount Result MaxFilesToRetrieve ResultsHandle
//                 ErrorHandler TimeoutSeconds reserved[12]
//   VbConvertJob  InputFile OutputFile OutputFormat BeforeHit AfterHit
//                 Header Footer Hits ErrorHandler BaseHRef reserved[12]
//   VbVersion     major(i16) minor(i16) build(i32)
//
// A client object is an automation IDispatch: in the records a pointer to
// it, or a VbVariant (the 16-byte automation VARIANT) of type 9 holding it.
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "lxh_error_handler.h"
#include "lxh_export.h"

// VbInitInfo.InitFlags: test messages sent after initialisation.
enum {
  vbInitTestError = 1,
  vbInitTestQuestion = 2,
  vbInitTestInfo = 4,
};

// VbIndexJob.Action
enum {
  vbActionCreate = 1,
  vbActionAdd = 2,
  vbActionCompress = 4,
  vbActionRemoveListed = 8,
  vbActionRemoveDeleted = 16,
};

// VbIndexJob.Flags
enum {
  vbIndexCaseSensitive = 1,
  vbIndexAccentSensitive = 2,
  vbIndexRelativePaths = 4,
  vbIndexAddToLibrary = 8,
  vbIndexConcurrentAccess = 16,
};

typedef struct VbVariant VbVariant;
typedef struct VbInitInfo VbInitInfo;
typedef struct VbIndexJob VbIndexJob;
typedef struct VbSearchJob VbSearchJob;
typedef struct VbConvertJob VbConvertJob;
typedef struct VbVersion VbVersion;

#pragma pack(push, 1)

// The automation VARIANT: its type (low 12 bits: 0 empty, 2 i16, 3 i32, 7
// date, 8 text, 9 object, 11 Boolean), three reserved words, the value.
struct VbVariant {
  uint16_t vt;
  uint16_t reserved1;
  uint16_t reserved2;
  uint16_t reserved3;
  union {
    int16_t iVal;
    int32_t lVal;
    double date;
    void* pointer;  // the text (UTF-16, length-prefixed) or the object
  } value;
};

struct VbInitInfo {
  const char* HomeDir;
  const char* WorkDir;
  int32_t InitFlags;
  char* MessageBuffer;  // receives the outcome text
  int32_t MessageBufferSize;
  VbVariant MessageHandler;  // an object (type 9) for the engine's messages
  int32_t Initialized;       // out: -1, 0 once initialised
  uint8_t reserved[20];

#ifdef __cplusplus
  VbInitInfo() { memset(static_cast<void*>(this), 0, sizeof *this); }
#endif
};

struct VbIndexJob {
  const char* IndexName;
  const char* IndexPath;
  int32_t Action;  // vbAction*
  int32_t Flags;   // vbIndex*
  const char* ToAddDir;
  const char* ToAddDirListName;
  const char* ToAddIncludeFilters;  // patterns separated by blanks, double quotes grouping
  const char* ToAddExcludeFilters;
  const char* ToRemoveListName;
  int32_t Result;  // out: 0 or -1
  const char* ToAddFileListName;
  const char* StoredFields;  // field names, as the filters
  void* DataSource;          // IDispatch of the client's documents, or null
  lxhErrorHandler* ErrorHandler;
  uint8_t reserved[8];

#ifdef __cplusplus
  VbIndexJob() { memset(static_cast<void*>(this), 0, sizeof *this); }
#endif
};

struct VbSearchJob {
  const char* Request;
  const char* DirToSearch;
  const char* DirListName;
  const char* IncludeFilters;
  const char* ExcludeFilters;
  const char* IndexesToSearch;  // index folders, as the filters
  const char* OutputListingName;
  int32_t SearchFlags;  // low 16 bits
  int32_t Fuzziness;    // low 16 bits
  int32_t ListingFlags;
  int32_t SortFlags;           // not read: always by hits
  int32_t FileCount;           // out
  int32_t HitCount;            // out
  int32_t Result;              // out
  int32_t MaxFilesToRetrieve;  // in/out: held to 5..8192; 256 for in-memory results
  void* ResultsHandle;         // result set to fill, or null
  lxhErrorHandler* ErrorHandler;
  int32_t TimeoutSeconds;
  uint8_t reserved[12];

#ifdef __cplusplus
  VbSearchJob() { memset(static_cast<void*>(this), 0, sizeof *this); }
#endif
};

struct VbConvertJob {
  const char* InputFile;
  const char* OutputFile;
  int32_t OutputFormat;  // 226 HTML, 202 text, 212 RTF
  const char* BeforeHit;
  const char* AfterHit;
  const char* Header;
  const char* Footer;
  const char* Hits;  // word numbers between any of " []()(),;"
  lxhErrorHandler* ErrorHandler;
  const char* BaseHRef;
  uint8_t reserved[12];

#ifdef __cplusplus
  VbConvertJob() { memset(static_cast<void*>(this), 0, sizeof *this); }
#endif
};

struct VbVersion {
  int16_t major;
  int16_t minor;
  int32_t build;
};

#pragma pack(pop)

static_assert(sizeof(VbVariant) == 16, "VbVariant is 16 bytes");
static_assert(sizeof(VbInitInfo) == 60 + 3 * 4, "VbInitInfo: 60 with three 8-byte pointers");
static_assert(sizeof(VbIndexJob) == 64 + 11 * 4, "VbIndexJob: 64 with eleven 8-byte pointers");
static_assert(sizeof(VbSearchJob) == 84 + 9 * 4, "VbSearchJob: 84 with nine 8-byte pointers");
static_assert(sizeof(VbConvertJob) == 52 + 9 * 4, "VbConvertJob: 52 with nine 8-byte pointers");
static_assert(sizeof(VbVersion) == 8, "VbVersion is 8 bytes");

LXH_EXTERN_C void lxhvbVersion(VbVersion* version);
LXH_EXTERN_C void lxhvbInit(VbInitInfo* info);
LXH_EXTERN_C void lxhvbShutDown(void);
LXH_EXTERN_C void lxhvbDebugLog(const char* logName);
LXH_EXTERN_C void lxhvbSearch(VbSearchJob* job, const VbVariant* statusHandler);
LXH_EXTERN_C void lxhvbIndex(VbIndexJob* job, const VbVariant* statusHandler);
LXH_EXTERN_C void lxhvbGetOptions(int32_t* binaryFiles, int32_t* hyphens, int32_t* indexNumbers, char* alphabetName,
                                  char* binaryFilterTextChars, char* stemmingRulesFile, char* noiseWordFile);
LXH_EXTERN_C void lxhvbSetOptions(int32_t binaryFiles, int32_t hyphens, int32_t indexNumbers, const char* alphabetName,
                                  const char* binaryFilterTextChars, const char* stemmingRulesFile,
                                  const char* noiseWordFile);
LXH_EXTERN_C void lxhvbConvertFile(VbConvertJob* job);

LXH_EXTERN_C void _lxhvbVersion(VbVersion* version);
LXH_EXTERN_C void _lxhvbInit(VbInitInfo* info);
LXH_EXTERN_C void _lxhvbShutDown(void);
LXH_EXTERN_C void _lxhvbDebugLog(const char* logName);
LXH_EXTERN_C void _lxhvbSearch(VbSearchJob* job, const VbVariant* statusHandler);
LXH_EXTERN_C void _lxhvbIndex(VbIndexJob* job, const VbVariant* statusHandler);
LXH_EXTERN_C void _lxhvbGetOptions(int32_t* binaryFiles, int32_t* hyphens, int32_t* indexNumbers, char* alphabetName,
                                   char* binaryFilterTextChars, char* stemmingRulesFile, char* noiseWordFile);
LXH_EXTERN_C void _lxhvbSetOptions(int32_t binaryFiles, int32_t hyphens, int32_t indexNumbers, const char* alphabetName,
                                   const char* binaryFilterTextChars, const char* stemmingRulesFile,
                                   const char* noiseWordFile);
LXH_EXTERN_C void _lxhvbConvertFile(VbConvertJob* job);
