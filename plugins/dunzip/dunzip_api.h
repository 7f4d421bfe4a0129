/* The unzip module libdunzip32.so: one entry point, dunzip(), that runs one
   operation described by a command block.

   A caller keeps one command block per open archive. The module opens the
   archive on the block's first operation and keeps it in the block's state
   field until DUNZIP_RELEASE; it holds nothing of its own, so blocks used
   on different threads run at once.

   Item record (310 bytes, written by every operation that finds an item):
     0  u16      item index (low 16 bits)
     2  u32      uncompressed size (held at 4 GiB - 1)
     6  14 bytes reserved
    20  char[18] modified date and time, local, "mm/dd/yyyy hh:mm"
    38  char[260] item name as stored in the archive (raw bytes, '/' between
                 folders), cut at 259 bytes
   298  u32      attributes: 0x8000 encrypted, 0x10 folder, 0x08 volume label
   302  8 bytes reserved

   The command block is a native record (pointers 8 bytes) whose fields
   stand in the order of the 32-bit layout noted beside them. */
#ifndef DUNZIP_API_H
#define DUNZIP_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Operations (DunzipCommand.function). */
enum {
  DUNZIP_COUNT = 1,     /* item count into itemCount; a search starts again at the first item */
  DUNZIP_FIRST = 2,     /* the first item's record */
  DUNZIP_FIND_NEXT = 4, /* the next item whose name matches pattern */
  DUNZIP_ITEM = 7,      /* the record of item index */
  DUNZIP_EXTRACT = 8,   /* item index into the file the rename callback names */
  DUNZIP_RELEASE = 20   /* closes the archive held in the block and frees the block's state */
};

/* Results. */
enum {
  DUNZIP_OK = 0,
  DUNZIP_UNEXPECTED_END = 2, /* the archive ends before its directory */
  DUNZIP_STRUCTURE_INVALID = 3,
  DUNZIP_OUT_OF_MEMORY = 4,
  DUNZIP_ZIP_NOT_FOUND = 9,
  DUNZIP_NOTHING_TO_DO = 11, /* no item (more) to give */
  DUNZIP_INDEX_OUT_OF_BOUNDS = 25,
  DUNZIP_CREATE_OUTPUT = 28, /* no output name, or the output file cannot be made */
  DUNZIP_OPEN_ARCHIVE = 29,
  DUNZIP_BAD_CRC = 39,
  DUNZIP_ENCRYPTED = 41,
  DUNZIP_UNKNOWN_METHOD = 42,
  DUNZIP_BUSY = 45, /* the block is in an operation already */
  DUNZIP_BAD_COMMAND = 47,
  DUNZIP_DISK_FULL = 50 /* the output would pass outputLimit or the free space */
};

/* DunzipItem.attributes */
enum { DUNZIP_VOLUME_LABEL = 0x08, DUNZIP_FOLDER = 0x10, DUNZIP_ENCRYPTED_ITEM = 0x8000 };

enum {
  DUNZIP_ITEM_NAME_SIZE = 260,
  DUNZIP_OUTPUT_NAME_SIZE = 512 /* the rename callback's buffer */
};

#pragma pack(push, 1)

typedef struct DunzipItem {
  uint16_t index;
  uint32_t size;
  uint8_t reserved1[14];
  char dateTime[18];
  char name[DUNZIP_ITEM_NAME_SIZE];
  uint32_t attributes;
  uint8_t reserved2[8];
} DunzipItem;

/* Called for every failed operation with its code, the item index (-1 when
   none) and a text saying what failed. Its answer is not read. */
typedef int32_t (*DunzipMessageFn)(int32_t code, int32_t itemIndex, const char* text);
/* Called before an extraction writes: name holds the folder and the item
   name, and the callback puts the path to write into it (at most
   DUNZIP_OUTPUT_NAME_SIZE bytes with the zero). A non-zero answer or an
   empty name writes nothing (DUNZIP_CREATE_OUTPUT). */
typedef int32_t (*DunzipRenameFn)(char* name, void* data);

typedef struct DunzipCommand {
  int32_t structSize;      /*   0 sizeof(DunzipCommand) */
  int32_t function;        /*   4 DUNZIP_COUNT ... */
  const char* zipFile;     /*   8 the archive's path */
  DunzipItem* item;        /*  12 receives the item record; may be null */
  const char* pattern;     /*  16 DUNZIP_FIND_NEXT: * and ? match any text and any one
                                  character, case and the two slashes alike; a pattern
                                  in double quotes is the name itself */
  int32_t index;           /*  20 DUNZIP_ITEM, DUNZIP_EXTRACT */
  const char* destination; /*  24 DUNZIP_EXTRACT: the folder written into */
  int32_t flags28;         /*  28 0 for an extraction; not read */
  int32_t flags32;         /*  32 the same */
  int32_t overwrite;       /*  36 1: an existing output file is replaced; 0: refused */
  int32_t flags40;         /*  40 1; not read */
  int32_t reserved44;      /*  44 */
  int32_t extracting;      /*  48 1 for an extraction; not read */
  int32_t flags52;         /*  52 0 for the first item and an extraction; not read */
  int32_t searching;       /*  56 1 for a search; not read */
  int64_t outputLimit;     /*  60 the most one extraction writes; 0: no limit */
  uint8_t reserved68[8];   /*  68 */
  int32_t itemCount;       /*  76 DUNZIP_COUNT's answer */
  int32_t reserved80;      /*  80 */
  int32_t flags84;         /*  84 0; not read */
  uint8_t reserved88[12];  /*  88 */
  DunzipMessageFn message; /* 100 may be null */
  uint8_t reserved104[14]; /* 104 */
  DunzipRenameFn rename;   /* 118 required by DUNZIP_EXTRACT */
  void* renameData;        /* 122 handed to rename */
  void* state;             /* 126 the module's, null at first */
  uint8_t reserved130[12]; /* 130 */
} DunzipCommand;

#pragma pack(pop)

typedef int32_t (*DunzipEntryFn)(DunzipCommand* command);

/* Runs command->function; DUNZIP_OK or one of the results above. */
__attribute__((visibility("default"))) int32_t dunzip(DunzipCommand* command);

#ifdef __cplusplus
}

static_assert(sizeof(DunzipItem) == 310, "DunzipItem: 310 bytes");
static_assert(sizeof(DunzipCommand) == 142 + 8 * 4, "DunzipCommand: 142 bytes with eight 8-byte pointers");
#endif

#endif
