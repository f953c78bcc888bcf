// The pairs that take part in a block of rows, as a set over pair positions
// visited in file order. A second level marks the words that hold any pair,
// so a visit costs the pairs present, not the length of the sample.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class ActivePairs {
 public:
  explicit ActivePairs(size_t positions)
      : words_((positions + 63) / 64, 0), marks_((words_.size() + 63) / 64, 0) {}

  // j must not be present.
  void add(size_t j) {
    ++size_;
    words_[j / 64] |= uint64_t{1} << (j % 64);
    marks_[j / 4096] |= uint64_t{1} << (j / 64 % 64);
  }

  void remove(size_t j) {
    uint64_t& word = words_[j / 64];
    uint64_t bit = uint64_t{1} << (j % 64);
    size_ -= (word & bit) != 0;
    word &= ~bit;
    if (word == 0) marks_[j / 4096] &= ~(uint64_t{1} << (j / 64 % 64));
  }

  size_t size() const { return size_; }

  void clear() {
    size_ = 0;
    for (uint64_t& mark : marks_) {
      while (mark != 0) {
        words_[static_cast<size_t>(&mark - marks_.data()) * 64 +
               static_cast<size_t>(std::countr_zero(mark))] = 0;
        mark &= mark - 1;
      }
    }
  }

  // visit(j) for every pair present, in increasing j.
  template <typename Visit>
  void for_each(Visit visit) const {
    for (size_t m = 0; m < marks_.size(); ++m) {
      for (uint64_t mark = marks_[m]; mark != 0; mark &= mark - 1) {
        size_t w = m * 64 + static_cast<size_t>(std::countr_zero(mark));
        for (uint64_t word = words_[w]; word != 0; word &= word - 1) {
          visit(w * 64 + static_cast<size_t>(std::countr_zero(word)));
        }
      }
    }
  }

 private:
  std::vector<uint64_t> words_;
  std::vector<uint64_t> marks_;
  size_t size_ = 0;
};

}  // namespace engine
