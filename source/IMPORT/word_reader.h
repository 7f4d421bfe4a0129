// WordReader: a document as numbered, alphabet-mapped words, block by
// block, with hyphenation variants and field-encoded words as the import
// settings of the document ask. WordReadAhead: the same words read on a thread of their own, a few
// chunks ahead of the caller.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IMPORT/alphabet.h"
#include "OBJECTS/message_channel.h"
#include "SEARCH/word_buf.h"

class FieldTracker;
class ImportFile;
struct LineWords;

class WordReader {
 public:
  // file and fields are not owned; alphabet is copied and applied to file.
  WordReader(ImportFile* file, FieldTracker* fields, const Alphabet* alphabet);
  virtual ~WordReader();
  WordReader(const WordReader&) = delete;
  WordReader& operator=(const WordReader&) = delete;

  void setAlphabet(const Alphabet* alphabet);
  // The words of the next block, valid until the next call; null at the end.
  WordBuf* readWords();
  // For a caller that maps words through alphabet() itself: the next
  // block's words as the importer gave them (raw true; texts not
  // terminated) when readWords would only map them, else readWords' words.
  const WordBuf* readUnmapped(bool& raw);
  // The same, but a block that is a line of words without fields may come
  // in place as line (count above 0, raw true, the buffer empty).
  const WordBuf* readUnmapped(bool& raw, LineWords& line);
  const Alphabet& alphabet() const { return alphabet_; }
  // Back to the start, unwrapped lines at least 129 characters wide.
  virtual void rewind();
  uint32_t totalWords() const { return total_; }
  // The importer's progress in the document, per mille (0 without one).
  int32_t progress() const;

 private:
  // The next block's words into raw_ (or line, when given); false at the end.
  bool nextBlock(LineWords* line = nullptr);
  WordBuf* finishBlock();  // raw_'s words mapped, with variants and field words
  // What finishBlock adds to raw_'s mapped words for the current block, as
  // the document's import settings ask.
  bool makesVariants() const;
  bool encodesFields() const;

  FieldTracker* fields_;  // not owned
  ImportFile* file_;      // not owned
  Alphabet alphabet_;
  uint32_t total_ = 0;  // raw words of all blocks
  WordBuf raw_;
  WordBuf mapped_;
  HyphenWordBuf variants_;
  WordBuf fieldWords_;
};

// The batches come out of next() one by one as readWords gave them, each
// with the reader's progress and word count taken just after it; an
// exception of the reading comes out after the batches read before it, and
// the messages the reading posted are passed on by next(), on the caller's
// thread, just before the batch whose reading posted them. From start()
// until next() answers false or throws, or cancel() returns, the reader,
// its document and its field tracker belong to the reading side: the
// document passes between the two threads a chunk at a time, read by the
// thread, or by the caller itself when it has no words left and the
// thread is not reading (it waits for a free chunk or has not woken yet),
// so that the caller never waits for a thread that does nothing.
// Memory: at most kChunks chunks of about kChunkWords words or kChunkText
// bytes (a chunk holds whole batches, so one batch may exceed them).
// Chunks are large, so that the two threads seldom meet: the caller blocks
// on a condition only while the thread reads the chunk it waits for, and
// the thread is woken only once half the chunks are free again.
class alignas(64) WordReadAhead {
 public:
  static constexpr uint32_t kFirstWords = 256;   // words start() reads itself
  static constexpr uint32_t kChunkWords = 2048;  // words that end a chunk
  static constexpr uint32_t kChunkText = 32768;  // text bytes that end one too
  static constexpr int kChunks = 8;
  // The thread's first chunks are smaller, doubling up to kChunkWords, so
  // that the caller soon has words of a document to sort: chunk n (from 0)
  // ends after this many words.
  static constexpr uint32_t chunkWords(uint32_t n) { return n >= 4 ? kChunkWords : kChunkWords >> (4 - n); }

  // A word of a batch: its text (NUL-terminated) at offset in the batch's text.
  struct Word {
    Word() {}  // left unset: a chunk's words are sized before they are written
    Word(uint32_t o, uint32_t n, int32_t l) : offset(o), number(n), length(l) {}
    uint32_t offset;
    uint32_t number;  // position in the document
    int32_t length;
  };
  struct Batch {
    const char* text = nullptr;
    const Word* words = nullptr;
    uint32_t count = 0;
    int32_t perMille = 0;     // reader.progress() after the batch
    uint32_t totalWords = 0;  // reader.totalWords() after the batch
    const char* textOf(uint32_t i) const { return text + words[i].offset; }
  };

  WordReadAhead();
  ~WordReadAhead();  // cancels the reading and joins the thread
  WordReadAhead(const WordReadAhead&) = delete;
  WordReadAhead& operator=(const WordReadAhead&) = delete;

  // Starts reading reader's document: its first kFirstWords words on the
  // caller's thread (messages held all the same), the rest as above.
  // False when no thread can be had (nothing was read then).
  bool start(WordReader& reader);
  // The next batch, valid until the next call; false at the end of the
  // document. Rethrows what the reading threw.
  bool next(Batch& batch);
  // Stops the reading; when it returns, the thread no longer touches the
  // document. Nothing when no document is being read.
  void cancel();

 private:
  struct Mark {  // the end of one batch in its chunk
    uint32_t wordEnd;
    uint32_t messageEnd;  // messages posted before the batch end here
    int32_t perMille;
    uint32_t totalWords;
  };
  struct Held {
    MessageChannel* channel;
    std::string text;  // double-NUL terminated
    bool question;
  };
  struct alignas(64) Chunk {  // a cache line of its own: the two threads fill and read chunks side by side
    std::unique_ptr<char[]> text;
    uint32_t textSize = 0;
    uint32_t textUsed = 0;
    std::vector<Word> words;
    std::vector<Mark> marks;
    std::vector<Held> messages;
    bool last = false;         // the document ends after it
    std::exception_ptr error;  // what the reading threw at its end
    void clear();
    char* room(uint32_t length);  // for a word and its NUL at textUsed
  };
  // Keeps the reading's messages until the next batch's mark.
  class Hold : public lx::MessageHold {
   public:
    void keep(MessageChannel& channel, const char* text, bool question) override;
    std::vector<Held> pending;
  };

  void run();  // the reading thread
  // Reads up to words words of the document into chunk on whichever
  // thread holds the document, its messages held; true when the document
  // ended in it (or failed: the chunk keeps the failure).
  bool readChunk(Chunk& chunk, WordReader& reader, uint32_t words);
  // Under lock: a free chunk taken and read without the lock, then handed
  // back.
  void readFreeChunk(std::unique_lock<std::mutex>& lock, WordReader& reader, uint32_t words);
  // Under the lock: a chunk read goes to the caller (back to the free ones
  // once cancelled), and the document, unless it ended, to be read on.
  void handBack(Chunk* chunk, WordReader& reader, bool ended);
  // Under the lock: wakes the thread when it waits and no wake is on its
  // way (a document passed back and forth calls for one wake, not many).
  void wakeThread();
  // Reads batches into chunk until it holds words words or kChunkText
  // bytes; false when the document ended first.
  bool readBatches(Chunk& chunk, WordReader& reader, uint32_t words);
  void append(Chunk& chunk, const WordBuf& words);
  void appendMapped(Chunk& chunk, const WordBuf& raw, const Alphabet& alphabet);
  void mark(Chunk& chunk, int32_t perMille, uint32_t totalWords);  // the end of a batch
  void moveMessages(Chunk& chunk);
  void replay(uint32_t end);  // messages of current_ up to end

  // Each thread's own fields, and the shared ones, on cache lines apart.
  alignas(64) std::mutex mutex_;     // guards what follows down to thread_
  std::condition_variable work_;     // the thread: a document and a free chunk, or the end
  std::condition_variable filled_;   // the caller: a full chunk
  std::condition_variable idle_;     // the caller: the document left
  WordReader* reader_ = nullptr;     // the document while no one reads it
  bool busy_ = false;                // a document is being read
  bool threadWaiting_ = false;       // the thread waits on work_
  bool threadWoken_ = false;         // and has been woken since
  uint32_t threadChunks_ = 0;        // chunks the thread read of the document
  std::atomic<bool> cancel_{false};  // also read by the thread between batches
  bool quit_ = false;
  bool waitingForFull_ = false;
  std::vector<Chunk*> free_;
  std::vector<Chunk*> full_;  // in order, first at index fullAt_
  size_t fullAt_ = 0;
  std::thread thread_;
  std::unique_ptr<Chunk> chunks_[kChunks];

  alignas(64) Hold hold_;  // the reading side's (whichever thread holds the document)
  WordBuf refused_;        // the reading side's: where words that map to nothing are told of

  alignas(64) Chunk* current_ = nullptr;  // the caller's: being handed out
  size_t markAt_ = 0;                     // its next batch
  uint32_t wordAt_ = 0;                   // that batch's first word
  uint32_t messageAt_ = 0;                // its first message not passed on
};
