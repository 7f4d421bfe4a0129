// lxhInitInfo: what a caller hands to lxhsDoInit. Packed; the callbacks and
// pointers are native, so the 1092-byte record grows by 4 bytes for each of
// its eight pointers:
//
//   structSize       i32
//   reserved1        i32
//   WorkDir          char[512]  private (work) folder, may be blank
//   HomeDir          char[512]  home folder; filled by initialisation when blank
//   pShowErrorFn     (data, text)          error messages, or null
//   pAskYesNoFn      (data, text) -> yes   questions, or null
//   pShowInfoFn      (data, text)          information messages, or null
//   pBeepFn          (data)                beeps, or null
//   pUserData        the caller's data for every handler and the script output
//   reserved2        i32        cleared by initialisation
//   pAskYesNoAllFn   (data, text) -> answer  yes / no / yes-to-all, or null
//   errorCode        i32        out: 0, or 2 when the private folder is unusable
//   errorText        out: the engine's error text
//   pScriptOutputFn  (data, 1, text) every script log line, or null
//   reserved3        20 bytes
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

// The caller's message handlers; every one gets pUserData first.
typedef void (*MessageBeepHandler)(void* context);
typedef void (*MessageTextHandler)(void* context, const char* text);
typedef int32_t (*MessageQuestionHandler)(void* context, const char* text);  // nonzero = yes
typedef void (*lxhScriptOutputFn)(void* data, int32_t kind, const char* text);

typedef struct lxhInitInfo lxhInitInfo;

#pragma pack(push, 1)
struct lxhInitInfo {
  int32_t structSize;
  int32_t reserved1;
  char WorkDir[512];
  char HomeDir[512];
  MessageTextHandler pShowErrorFn;
  MessageQuestionHandler pAskYesNoFn;
  MessageTextHandler pShowInfoFn;
  MessageBeepHandler pBeepFn;
  void* pUserData;
  int32_t reserved2;
  MessageQuestionHandler pAskYesNoAllFn;
  int32_t errorCode;
  const char* errorText;
  lxhScriptOutputFn pScriptOutputFn;
  uint8_t reserved3[20];

#ifdef __cplusplus
  lxhInitInfo() {
    memset(static_cast<void*>(this), 0, sizeof(*this));
    structSize = sizeof(*this);
  }  // zeroed, structSize set
#endif
};
#pragma pack(pop)

static_assert(sizeof(lxhInitInfo) == 1092 + 8 * 4, "lxhInitInfo: 1092 with eight 8-byte pointers");
