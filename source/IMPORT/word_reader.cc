/*
 * Reads a document's words in blocks and, with WordReadAhead, does so ahead of the caller. Each
 * block passes from raw_ through mapping, then hyphen variants and field encoding where the
 * settings ask for them. WordReadAhead copies blocks as batches into a fixed set of chunks, which
 * go round from free_ to the reading side, full_, current_ and back. A non-null reader_ is a
 * document no one is reading: whoever sets it to null under mutex_ may touch the document. After
 * start(), the caller calls next() until it answers false or throws, or else cancel().
 */
#include "IMPORT/word_reader.h"

#include <cstring>

#include "IMPORT/import_file.h"

WordReader::WordReader(ImportFile* file, FieldTracker* fields, const Alphabet* alphabet)
    : fields_(fields), file_(file) {
  raw_.setBorrowing(true);  // each block's words are mapped before the next is read
  setAlphabet(alphabet);
}

WordReader::~WordReader() = default;

void WordReader::setAlphabet(const Alphabet* alphabet) {
  if (!alphabet) return;
  alphabet_.assign(*alphabet);
  variants_.setAlphabet(alphabet_);
  if (file_) file_->applyAlphabet(&alphabet_);
}

bool WordReader::nextBlock(LineWords* line) {
  raw_.clear();
  if (line) {
    if (!file_ || file_->getLineWords(&raw_, fields_, line) < 1) return false;
    // Counts words as the importer gave them, before mapping drops some or variants add others.
    total_ += raw_.count() + static_cast<uint32_t>(line->count);
    return true;
  }
  if (!file_ || file_->getWords(&raw_, fields_) < 1) return false;
  total_ += raw_.count();
  return true;
}

bool WordReader::makesVariants() const { return file_ && file_->settings().hyphens == 4; }

bool WordReader::encodesFields() const { return raw_.hasFieldWords() && !(file_ && file_->settings().suppressFields); }

// result moves on to the buffer the last stage filled. Field encoding comes last so that it covers
// the variants too.
WordBuf* WordReader::finishBlock() {
  raw_.mapInto(mapped_, alphabet_);
  WordBuf* result = &mapped_;
  if (makesVariants()) {
    variants_.makeVariants(mapped_);
    result = &variants_;
  }
  if (encodesFields()) {
    fieldWords_.encodeFields(*result);
    result = &fieldWords_;
  }
  return result;
}

WordBuf* WordReader::readWords() { return nextBlock() ? finishBlock() : nullptr; }

const WordBuf* WordReader::readUnmapped(bool& raw) {
  if (!nextBlock()) return nullptr;
  raw = !makesVariants() && !encodesFields();
  return raw ? &raw_ : finishBlock();
}

const WordBuf* WordReader::readUnmapped(bool& raw, LineWords& line) {
  // Variants join words across blocks: those go through the buffer.
  if (makesVariants()) {
    line.count = 0;
    return readUnmapped(raw);
  }
  if (!nextBlock(&line)) return nullptr;
  // A line in place has no field words.
  raw = !encodesFields();
  return raw ? &raw_ : finishBlock();
}

int32_t WordReader::progress() const {
  ImportBase* importer = file_ ? file_->importer() : nullptr;
  return importer ? importer->getProgress() : 0;
}

void WordReader::rewind() {
  if (!file_) return;
  file_->rewind();
  // A word part held over for joining belongs to the old position and must not meet the first word
  // of the document.
  variants_.clearPending();
  variants_.clear();
  file_->query(15, 0, 0);
}

// ---- WordReadAhead

void WordReadAhead::Chunk::clear() {
  textUsed = 0;
  words.clear();
  marks.clear();
  messages.clear();
  last = false;
  error = nullptr;
}

void WordReadAhead::Hold::keep(MessageChannel& channel, const char* text, bool question) {
  // The message and its argument texts, up to the empty one that ends them.
  const char* p = text + std::strlen(text) + 1;
  while (*p != 0) p += std::strlen(p) + 1;
  // p now stands on the empty text, and + 1 takes in its NUL: "ab\0c\0\0" is copied as 6 bytes.
  pending.push_back({&channel, std::string(text, static_cast<size_t>(p - text) + 1), question});
}

WordReadAhead::WordReadAhead() {
  free_.reserve(kChunks);  // so that handing chunks on never allocates
  full_.reserve(kChunks);
  for (auto& c : chunks_) {
    c = std::make_unique<Chunk>();
    c->words.reserve(kChunkWords + 256);
    free_.push_back(c.get());
  }
}

WordReadAhead::~WordReadAhead() {
  cancel();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so that the thread cannot miss it between checking and starting to wait.
    quit_ = true;
  }
  work_.notify_one();
  if (thread_.joinable()) thread_.join();
}

bool WordReadAhead::start(WordReader& reader) {
  cancel();  // a document left unfinished
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&WordReadAhead::run, this);
    } catch (const std::system_error&) {
      return false;
    }
  }
  // Starts the thread's chunk sizes over: 2048 >> 4 = 128 words, then 256, 512, 1024 and from
  // there on 2048.
  threadChunks_ = 0;
  busy_ = true;
  // The first words are read here: the caller sorts them while the thread
  // sets out on the rest, and a short document needs no thread at all.
  readFreeChunk(lock, reader, kFirstWords);
  return true;
}

void WordReadAhead::readFreeChunk(std::unique_lock<std::mutex>& lock, WordReader& reader, uint32_t words) {
  // free_ must not be empty here. reader_ is null while the lock is open, so no one else takes the
  // document; readChunk catches what the reading throws, so the lock is taken again in that case
  // too.
  Chunk* chunk = free_.back();
  free_.pop_back();
  lock.unlock();
  const bool ended = readChunk(*chunk, reader, words);
  lock.lock();
  handBack(chunk, reader, ended);
}

bool WordReadAhead::readChunk(Chunk& chunk, WordReader& reader, uint32_t words) {
  chunk.clear();
  // Set for this thread and put back below, as either thread may read a chunk and messages outside
  // the reading must go their usual way.
  lx::MessageHold* before = lx::setThreadMessageHold(&hold_);
  hold_.pending.clear();
  bool ended = false;
  try {
    ended = !readBatches(chunk, reader, words);
  } catch (...) {
    chunk.error = std::current_exception();
    ended = true;
  }
  lx::setThreadMessageHold(before);
  if (ended) {
    // Messages posted after the last mark have no batch; next() passes them on before it ends or
    // throws.
    moveMessages(chunk);
    chunk.last = true;
  }
  return ended;
}

void WordReadAhead::handBack(Chunk* chunk, WordReader& reader, bool ended) {
  // reader_ stays null and the words are given up; busy_ turning false is what cancel() waits for.
  if (cancel_) {
    free_.push_back(chunk);
    busy_ = false;
    idle_.notify_all();
    return;
  }
  full_.push_back(chunk);
  if (ended) {
    busy_ = false;
  } else {
    reader_ = &reader;
    if (!free_.empty()) wakeThread();
  }
  if (waitingForFull_) filled_.notify_one();
}

void WordReadAhead::wakeThread() {
  if (!threadWaiting_ || threadWoken_) return;
  threadWoken_ = true;
  work_.notify_one();
}

bool WordReadAhead::readBatches(Chunk& chunk, WordReader& reader, uint32_t words) {
  while (chunk.words.size() < words && chunk.textUsed < kChunkText) {
    bool raw = false;
    const WordBuf* block = reader.readUnmapped(raw);
    if (block == nullptr) return false;
    if (raw)
      appendMapped(chunk, *block, reader.alphabet());
    else
      append(chunk, *block);
    mark(chunk, reader.progress(), reader.totalWords());
    // Relaxed will do, since handBack looks again under the lock and drops the chunk.
    if (cancel_.load(std::memory_order_relaxed)) return true;
  }
  return true;
}

void WordReadAhead::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The document when no one reads it, and a free chunk for its words.
    threadWaiting_ = true;
    while (!quit_ && (reader_ == nullptr || free_.empty())) {
      work_.wait(lock);
      // Cleared at each waking, also one without a cause, so that wakeThread can notify again.
      threadWoken_ = false;
    }
    threadWaiting_ = false;
    if (quit_) break;
    WordReader* reader = reader_;
    reader_ = nullptr;
    readFreeChunk(lock, *reader, chunkWords(threadChunks_++));
  }
}

char* WordReadAhead::Chunk::room(uint32_t length) {
  if (textUsed + length + 1 > textSize) {
    // Adds room for this word and a further 36864 bytes, so growing is rare. Words hold offsets
    // and not pointers, so they stay right when the text moves.
    const uint32_t size = textSize + length + kChunkText + 4096;
    std::unique_ptr<char[]> grown(new char[size]);
    if (textUsed > 0) std::memcpy(grown.get(), text.get(), textUsed);
    text = std::move(grown);
    textSize = size;
  }
  return text.get() + textUsed;
}

void WordReadAhead::append(Chunk& chunk, const WordBuf& words) {
  const uint32_t n = words.count();
  for (uint32_t i = 0; i < n; ++i) {
    const WordBufEntry& e = words.getEntry(static_cast<int32_t>(i));
    const uint32_t length = e.length > 0 && e.text != nullptr ? static_cast<uint32_t>(e.length) : 0;
    char* copy = chunk.room(length);
    if (length > 0) std::memcpy(copy, e.text, length);
    copy[length] = 0;
    chunk.words.push_back({chunk.textUsed, e.wordNumber, e.length});
    chunk.textUsed += length + 1;
  }
}

void WordReadAhead::appendMapped(Chunk& chunk, const WordBuf& raw, const Alphabet& alphabet) {
  // As WordBuf::mapInto maps them, straight into the chunk; its state in
  // locals while the words are written.
  const uint32_t n = raw.count();
  if (n == 0) return;
  const WordBufEntry* entry = raw.entries();
  std::vector<Word>& words = chunk.words;
  size_t w = words.size();
  // Sized for all words at once and cut to w at the end, as refused words leave no entry.
  words.resize(w + n);
  Word* out = words.data();
  char* text = chunk.text.get();
  uint32_t used = chunk.textUsed;
  for (uint32_t i = 0; i < n; ++i) {
    const WordBufEntry& e = entry[i];
    const int32_t limit =
        e.length < WordBuf::kMaxMappedLength ? (e.length > 0 ? e.length : 0) : WordBuf::kMaxMappedLength;
    if (used + static_cast<uint32_t>(limit) + 1 > chunk.textSize) {
      // room() copies textUsed bytes and reckons from it, so the local count goes back first; the
      // text may move, so it is fetched again.
      chunk.textUsed = used;
      chunk.room(static_cast<uint32_t>(limit));
      text = chunk.text.get();
    }
    char* copy = text + used;
    const int32_t mapped = alphabet.mapWord(copy, limit, e.text, e.length);
    if (mapped < 1) {
      refused_.add(copy, mapped, e.wordNumber, e.fieldId);  // tells of the length, keeps nothing
      continue;
    }
    out[w++] = {used, e.wordNumber, mapped};
    used += static_cast<uint32_t>(mapped) + 1;
  }
  words.resize(w);
  chunk.textUsed = used;
}

void WordReadAhead::mark(Chunk& chunk, int32_t perMille, uint32_t totalWords) {
  // Before the mark, so that messageEnd takes in what was posted while this batch was read.
  if (!hold_.pending.empty()) moveMessages(chunk);
  chunk.marks.push_back(
      {static_cast<uint32_t>(chunk.words.size()), static_cast<uint32_t>(chunk.messages.size()), perMille, totalWords});
}

void WordReadAhead::moveMessages(Chunk& chunk) {
  for (Held& h : hold_.pending) chunk.messages.push_back(std::move(h));
  hold_.pending.clear();
}

void WordReadAhead::replay(uint32_t end) {
  for (; messageAt_ < end; ++messageAt_) {
    const Held& h = current_->messages[messageAt_];
    if (h.question)
      h.channel->askRaw(h.text.data());
    else
      h.channel->dispatch(h.text.data());
  }
}

bool WordReadAhead::next(Batch& batch) {
  for (;;) {
    if (current_ != nullptr) {
      if (markAt_ < current_->marks.size()) {
        const Mark& m = current_->marks[markAt_++];
        replay(m.messageEnd);
        batch.text = current_->text.get();
        batch.words = current_->words.data() + wordAt_;
        // Marks hold running ends: with ends 100 and 250 the second batch is words 100 to 249. The
        // count is 0 when mapping refused a whole block, and next() still answers true.
        batch.count = m.wordEnd - wordAt_;
        batch.perMille = m.perMille;
        batch.totalWords = m.totalWords;
        wordAt_ = m.wordEnd;
        return true;
      }
      if (current_->last) {
        replay(static_cast<uint32_t>(current_->messages.size()));
        const std::exception_ptr error = current_->error;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          // Given back before the rethrow, so an exception leaves no chunk behind and start() can
          // be called again.
          free_.push_back(current_);
          current_ = nullptr;
        }
        if (error) std::rethrow_exception(error);
        return false;
      }
    }
    // The chunk handed out goes back (the thread is woken once half the
    // chunks are free); the next one, once it is full.
    std::unique_lock<std::mutex> lock(mutex_);
    if (current_ != nullptr) {
      free_.push_back(current_);
      current_ = nullptr;
      if (reader_ != nullptr && free_.size() >= kChunks / 2) wakeThread();
    }
    if (full_.size() == fullAt_) {
      if (!busy_) return false;  // nothing being read
      while (full_.size() == fullAt_) {
        if (reader_ != nullptr && !free_.empty()) {
          // No one reads the document (the thread waits for a free chunk,
          // or is slow to wake on a busy machine): the next words are read
          // here rather than waited for.
          WordReader& reader = *reader_;
          reader_ = nullptr;
          // A small read, so that the caller soon has words; it ends with a chunk in full_, and
          // the loop stops.
          readFreeChunk(lock, reader, kFirstWords);
          continue;
        }
        waitingForFull_ = true;
        filled_.wait(lock);
        waitingForFull_ = false;
      }
    }
    current_ = full_[fullAt_++];
    if (fullAt_ == full_.size()) {
      full_.clear();
      fullAt_ = 0;
    }
    markAt_ = 0;
    wordAt_ = 0;
    messageAt_ = 0;
  }
}

void WordReadAhead::cancel() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (reader_ != nullptr) {  // in no one's hands
    reader_ = nullptr;
    busy_ = false;
  } else if (busy_) {  // the thread reads a chunk of it
    cancel_ = true;
    // handBack clears busy_ once the reading stops, which the check of cancel_ after each block
    // brings about early.
    idle_.wait(lock, [this] { return !busy_; });
    cancel_ = false;
  }
  // With the chunks below this puts the whole set back in free_, where start() takes one without
  // looking.
  if (current_ != nullptr) free_.push_back(current_);
  current_ = nullptr;
  for (size_t i = fullAt_; i < full_.size(); ++i) free_.push_back(full_[i]);
  full_.clear();
  fullAt_ = 0;
}
