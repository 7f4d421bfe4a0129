// ArrayV<T>: the engine's segmented array. Elements live in blocks of a fixed
// number of elements; growing adds whole blocks and copies only the table of
// block pointers, so an element never moves once stored (insertAt aside) and
// references to elements stay valid while the array grows.
//
// Element i lies in block i / blockSize at slot i % blockSize. Reading never
// grows the array: an index below the capacity gives that element (also one
// between the count and the capacity); any other index gives element 0.
//
// Owners pick the block size (32 for string indexes and name tables) and as
// a rule start with one block.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

template <typename T>
class ArrayV {
 public:
  // An empty array of blocks of blockSize elements, with initialBlocks
  // blocks made at once. zeroFill: every new block is zeroed after its
  // elements are built (trivially copyable element types only).
  explicit ArrayV(int32_t blockSize = 32, int32_t initialBlocks = 1, bool zeroFill = false)
      : blockSize_(blockSize > 0 ? blockSize : 0), zeroFill_(zeroFill ? 1 : 0) {
    if (initialBlocks > 0) addBlocks(initialBlocks);
  }
  ~ArrayV() { freeBlocks(); }
  ArrayV(const ArrayV&) = delete;
  ArrayV& operator=(const ArrayV&) = delete;

  // Element i for 0 <= i < capacity; element 0 for any other index. An
  // array without blocks answers a spare element of its own.
  T& at(int32_t i) {
    if (static_cast<uint32_t>(i) < static_cast<uint32_t>(blockSize_) && firstBlock_) return firstBlock_[i];
    if (i >= 0 && i < capacity_) return table_[i / blockSize_][i % blockSize_];
    return firstBlock_ ? firstBlock_[0] : spare_;
  }
  const T& at(int32_t i) const { return const_cast<ArrayV*>(this)->at(i); }
  T& operator[](int32_t i) { return at(i); }
  const T& operator[](int32_t i) const { return at(i); }

  // Makes the capacity at least max(n, 2), and at least twice what it was.
  // 0, or -1 when memory is short (the array is then as it was).
  int reserve(int32_t n) {
    int64_t target = n > 2 ? n : 2;
    if (target <= capacity_) return 0;
    if (target < 2 * static_cast<int64_t>(capacity_)) target = 2 * static_cast<int64_t>(capacity_);
    if (target > INT32_MAX) return -1;
    if (blockSize_ == 0) blockSize_ = capacity_ > 0 ? capacity_ : static_cast<int32_t>(target);
    int64_t needed = (target + blockSize_ - 1) / blockSize_ - blockCount_;
    return addBlocks(static_cast<int32_t>(needed));
  }

  // Appends n blocks. 0, or -1 when memory is short.
  int addBlocks(int32_t n) {
    if (n <= 0) return 0;
    if (blockSize_ == 0) return -1;
    if (static_cast<int64_t>(blockSize_) * (static_cast<int64_t>(blockCount_) + n) > INT32_MAX) return -1;
    if (blockCount_ + n >= tableCapacity_ || !table_) {
      int32_t slots = n + 2 * blockCount_;
      T** table = new (std::nothrow) T*[slots];
      if (!table) return -1;
      for (int32_t k = 0; k < blockCount_; ++k) table[k] = table_[k];
      delete[] table_;
      table_ = table;
      tableCapacity_ = slots;
    }
    int result = 0;
    for (int32_t k = 0; k < n; ++k) {
      T* block = newBlock(blockSize_);
      if (!block) {
        result = -1;
        break;
      }
      table_[blockCount_++] = block;
    }
    capacity_ = blockSize_ * blockCount_;
    firstBlock_ = blockCount_ > 0 ? table_[0] : nullptr;
    return result;
  }

  // One block of n elements, each built by T's constructor (plain types
  // start at 0), then zeroed when the zero-fill flag is set. Null when
  // memory is short.
  T* newBlock(int32_t n) {
    T* block = new (std::nothrow) T[n]();  // value-built: plain types start at 0
    if (block && zeroFill_) {
      if constexpr (std::is_trivially_copyable_v<T>) {
        std::memset(static_cast<void*>(block), 0, sizeof(T) * static_cast<size_t>(n));
      }
    }
    return block;
  }

  // Stores value behind the last element. 0, or -1 when memory is short.
  int append(const T& value) {
    if (count_ == INT32_MAX) return -1;
    reserve(count_ + 1);
    if (count_ >= capacity_) return -1;
    at(count_) = value;
    ++count_;
    return 0;
  }

  // Writes element i, growing the array by whole blocks when i is at or past
  // the capacity; the count becomes i + 1 when i is at or past it. i < 0 does
  // nothing. 0, or -1 when memory is short or i < 0.
  int put(int32_t i, const T& value) {
    if (i < 0 || i == INT32_MAX) return -1;
    if (i >= capacity_) reserve(i + 1);
    if (i >= capacity_) return -1;
    at(i) = value;
    if (i >= count_) count_ = i + 1;
    return 0;
  }

  // Inserts value at i, moving the elements from i on up by one slot. An i
  // at or past the count stores value at i and makes the count i + 1 (the
  // slots between keep what they held). i < 0 does nothing.
  void insertAt(const T& value, int32_t i) {
    if (i < 0 || i >= INT32_MAX - 1 || count_ >= INT32_MAX - 1) return;
    int32_t oldCount = count_;
    count_ = i < count_ ? count_ + 1 : i + 1;
    if ((count_ + 1 > 2 ? count_ + 1 : 2) > capacity_) reserve(count_ + 1);
    if (count_ < capacity_) {
      for (int32_t k = count_ - 2; k >= i; --k) at(k + 1) = at(k);
      at(i) = value;
    } else {
      count_ = oldCount;  // no room could be had: nothing stored
    }
  }

  // Removes element i (0 <= i < count), moving the later ones down by one
  // slot; other i do nothing.
  void removeAt(int32_t i) {
    if (i < 0 || i >= count_) return;
    for (int32_t k = i; k + 1 < count_; ++k) at(k) = at(k + 1);
    --count_;
  }

  // Every element below the count becomes value.
  void setAll(const T& value) {
    for (int32_t k = 0; k < count_; ++k) at(k) = value;
  }

  // This array's count and elements become other's (its own blocks and
  // block size stay). 0, or -1 when memory is short (the count is then 0).
  int copyFrom(const ArrayV& other) {
    if (&other == this) return 0;
    count_ = 0;
    const int32_t n = other.count_;
    if (n > 0 && reserve(n) != 0) return -1;
    for (int32_t k = 0; k < n; ++k) at(k) = other.at(k);
    count_ = n;
    return 0;
  }

  // Moves every element into one block of the whole capacity, which then
  // becomes the block size. 0, or -1 when memory is short (nothing moved).
  int makeContiguous() {
    if (blockCount_ <= 1) return 0;
    T** table = new (std::nothrow) T*[1];
    T* block = table ? newBlock(capacity_) : nullptr;
    if (!block) {
      delete[] table;
      return -1;
    }
    for (int32_t k = 0; k < count_; ++k) block[k] = at(k);
    const int32_t count = count_, capacity = capacity_;
    freeBlocks();
    table[0] = block;
    table_ = table;
    firstBlock_ = block;
    tableCapacity_ = 1;
    blockCount_ = 1;
    blockSize_ = capacity;
    capacity_ = capacity;
    count_ = count;
    return 0;
  }

  int32_t getCount() const { return count_; }
  // Shortens the array to n elements (0 <= n <= count); the slots keep their
  // values. Other n do nothing.
  void setCount(int32_t n) {
    if (n >= 0 && n <= count_) count_ = n;
  }
  int32_t capacity() const { return capacity_; }
  int32_t blockSize() const { return blockSize_; }
  int32_t blockCount() const { return blockCount_; }

  // Frees every block and the block table; capacity, count, block count and
  // table capacity 0. The array can grow again afterwards.
  void freeBlocks() {
    for (int32_t k = 0; k < blockCount_; ++k) delete[] table_[k];
    delete[] table_;
    table_ = nullptr;
    firstBlock_ = nullptr;
    capacity_ = 0;
    count_ = 0;
    blockCount_ = 0;
    tableCapacity_ = 0;
  }

 private:
  int32_t capacity_ = 0;       // elements allocated: blockSize_ x blockCount_
  int32_t blockSize_ = 0;      // elements per block
  int32_t count_ = 0;          // elements in use (the high end of the used range)
  T** table_ = nullptr;        // one pointer per block
  int32_t blockCount_ = 0;     // blocks allocated
  int32_t tableCapacity_ = 1;  // slots of table_
  T* firstBlock_ = nullptr;    // table_[0], for the fast path
  int32_t zeroFill_ = 0;       // nonzero: new blocks are zeroed
  T spare_{};                  // answered by at() while there are no blocks
};
