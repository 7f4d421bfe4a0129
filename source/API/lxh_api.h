// The engine's C exports (liblexcore.so). Every job export takes a 16-bit
// result variable, set to 0 for success and -1 for failure; a result
// variable that cannot be written is left alone and the call does nothing.
// Job records are copied in by their structSize (a shorter, older record
// works) and their output fields copied back within what was copied in.
// Every name also exists with a leading underscore (except lxhsConvertFile2
// and the UTF-8 converters): the same function.
//
// This header brings the job records and every export of the library but
// the viewer registration (viewer_info.h, for format modules): the
// result-set exports (lxh_results_api.h) and the direct index exports
// (lxh_index_api.h) too.
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#include "lxh_export.h"
#include "lxh_index_api.h"
#include "lxh_index_info.h"
#include "lxh_init_info.h"
#include "lxh_job_records.h"
#include "lxh_options.h"
#include "lxh_results_api.h"
#include "lxh_search_notification_item.h"
#include "lxh_vb_api.h"
#include "lxh_word_list_api.h"

LXH_EXTERN_C void lxhsDoInit(lxhInitInfo* info, int16_t* result);
LXH_EXTERN_C void lxhsDoShutDown(int16_t* result);
LXH_EXTERN_C void lxhsDoIndexJob(lxhIndexJob* job, int16_t* result);
// Merges the job's source indexes into its target: 0 or -1, also left in
// job->result.
LXH_EXTERN_C int32_t lxhsMergeIndexes(MergeJob* job);
LXH_EXTERN_C void lxhsDoSearchJob(lxhSearchJob* job, int16_t* result);
LXH_EXTERN_C void lxhsGetIndexInfo(const char* indexPath, lxhIndexInfo* info, int16_t* result);
// count receives the number of library indexes; buffer (when given with a
// size) their names and paths as a string set; *sizeNeeded the bytes a
// whole list takes.
LXH_EXTERN_C void lxhsGetIndexList(int16_t* count, char* buffer, int32_t bufferSize, int32_t* sizeNeeded);
LXH_EXTERN_C void lxhsDeleteIndex(const char* indexPath, int16_t* result);
LXH_EXTERN_C void lxhsSetOptions(lxhOptions* options, int16_t* result);
LXH_EXTERN_C void lxhsGetOptions(lxhOptions* options, int16_t* result);
LXH_EXTERN_C void lxhsDoGetFileText(const char* documentName, const char* outputName, int16_t* result);
LXH_EXTERN_C void lxhsConvertFile2(lxhFileConvertJob* job, int16_t* result);
LXH_EXTERN_C void lxhsConvertFile(lxhOldFileConvertJob* job, int16_t* result);
// Fills the byte offset, page and paragraph of each hit entry; item (the
// found document, or null) lends its word-position map. *result is 0 when
// the file was read and -1 (0xFFFF) when it cannot be.
LXH_EXTERN_C void lxhsMapHitsInFile(MapHitsJob* job, lxhSearchNotificationItem* item, int16_t* result);
LXH_EXTERN_C void lxhsRunScript(const char* scriptName, int16_t* result);
LXH_EXTERN_C void* lxhsCreateSearcher(void);
LXH_EXTERN_C void lxhsDeleteSearcher(void* searcher);
LXH_EXTERN_C void lxhsVersion(int16_t* major, int16_t* minor);
// Writes minor 25, major 5, build 5255, in that order.
LXH_EXTERN_C void lxhsVersionEx(int32_t* values);
LXH_EXTERN_C void lxhsDebugLog(const char* logName);
// Switches the engine's log on to file name (level bits: 1 elapsed-time
// prefix, 2 reopen after a line starting with a line feed, 4 append, 16 copy
// to stderr) and writes the banner and header; a blank name closes it.
LXH_EXTERN_C void lxhsDebugLogEx(const char* name, int32_t level);
LXH_EXTERN_C void lxhsAddToLog(const char* text);
// flags 1: physical path to web-server path, 2: the other way (when 1 is
// clear), 4: the other server's mappings. output gets the converted path,
// cut at outputSize, or the empty text when no mapping covers it; with
// neither 1 nor 2 it is left alone.
LXH_EXTERN_C void lxhsConvertPath(const char* path, char* output, int32_t outputSize, int32_t flags);
// UTF-16 to UTF-8 and back, one 16-bit unit at a time. Both answer what the
// whole conversion produced; the caller's buffer holds the complete text
// when the answer leaves room for the terminator (encode: answer <= size - 6).
LXH_EXTERN_C int32_t lxhsUtf8Encode(char* output, int32_t outputSize, const char16_t* text, int32_t length);
LXH_EXTERN_C int32_t lxhsUtf8Decode(char16_t* output, int32_t outputSize, const char* text, int32_t length);

LXH_EXTERN_C void _lxhsDoInit(lxhInitInfo* info, int16_t* result);
LXH_EXTERN_C void _lxhsDoShutDown(int16_t* result);
LXH_EXTERN_C void _lxhsDoIndexJob(lxhIndexJob* job, int16_t* result);
LXH_EXTERN_C int32_t _lxhsMergeIndexes(MergeJob* job);
LXH_EXTERN_C void _lxhsDoSearchJob(lxhSearchJob* job, int16_t* result);
LXH_EXTERN_C void _lxhsGetIndexInfo(const char* indexPath, lxhIndexInfo* info, int16_t* result);
LXH_EXTERN_C void _lxhsGetIndexList(int16_t* count, char* buffer, int32_t bufferSize, int32_t* sizeNeeded);
LXH_EXTERN_C void _lxhsDeleteIndex(const char* indexPath, int16_t* result);
LXH_EXTERN_C void _lxhsSetOptions(lxhOptions* options, int16_t* result);
LXH_EXTERN_C void _lxhsGetOptions(lxhOptions* options, int16_t* result);
LXH_EXTERN_C void _lxhsDoGetFileText(const char* documentName, const char* outputName, int16_t* result);
LXH_EXTERN_C void _lxhsConvertFile(lxhOldFileConvertJob* job, int16_t* result);
LXH_EXTERN_C void _lxhsMapHitsInFile(MapHitsJob* job, lxhSearchNotificationItem* item, int16_t* result);
LXH_EXTERN_C void _lxhsRunScript(const char* scriptName, int16_t* result);
LXH_EXTERN_C void* _lxhsCreateSearcher(void);
LXH_EXTERN_C void _lxhsDeleteSearcher(void* searcher);
LXH_EXTERN_C void _lxhsVersion(int16_t* major, int16_t* minor);
LXH_EXTERN_C void _lxhsVersionEx(int32_t* values);
LXH_EXTERN_C void _lxhsDebugLog(const char* logName);
LXH_EXTERN_C void _lxhsDebugLogEx(const char* name, int32_t level);
LXH_EXTERN_C void _lxhsAddToLog(const char* text);
LXH_EXTERN_C void _lxhsConvertPath(const char* path, char* output, int32_t outputSize, int32_t flags);
