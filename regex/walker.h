// Walker<T>: a non-recursive post-order traversal of a parse tree with a visit budget. PreVisit
// runs on the way down, PostVisit with the children's values on the way up. Deep trees stay off
// the call stack: the walk keeps its own stack, reused from walk to walk.
//
// A walker is used by one thread at a time.
#ifndef ZUD_REGEX_WALKER_H_
#define ZUD_REGEX_WALKER_H_

#include <deque>

#include "regex/regexp.h"

namespace zud::quorl {

template <typename T>
class Walker {
 public:
  Walker() = default;
  virtual ~Walker() { Reset(); }

  // Value of re on the way down; setting *stop skips its children (the result is the value).
  virtual T PreVisit(Regexp* re, T parent_arg, bool* stop) { return parent_arg; }
  // Value of re from its children's values.
  virtual T PostVisit(Regexp* re, T parent_arg, T pre_arg, T* child_args, int nchild_args) = 0;
  // Value of a child that repeats the previous child (shared node).
  virtual T Copy(T arg) { return arg; }
  // Value of a node met after the budget ran out.
  virtual T ShortVisit(Regexp* re, T parent_arg) = 0;

  // Walks re with a budget of 1,000,000 visits; repeated children are copied, not walked.
  T Walk(Regexp* re, T top_arg) {
    max_visits_ = 1000000;
    return WalkInternal(re, top_arg, true);
  }
  // Walks re visiting shared children each time, within max_visits.
  T WalkExponential(Regexp* re, T top_arg, int max_visits) {
    max_visits_ = max_visits;
    return WalkInternal(re, top_arg, false);
  }
  bool stopped_early() const { return stopped_early_; }

 private:
  struct WalkState {
    Regexp* re;
    int n;  // next child; -1 before the pre-visit
    T parent_arg;
    T pre_arg;
    T child_arg;     // the value of a single child
    T* child_args;   // child_arg, or an array for more children
  };

  void Reset() {
    while (!stack_.empty()) {
      WalkState& s = stack_.back();
      if (s.re->nsub() > 1) delete[] s.child_args;
      stack_.pop_back();
    }
  }

  T WalkInternal(Regexp* re, T top_arg, bool use_copy) {
    Reset();
    stopped_early_ = false;
    if (re == nullptr) return top_arg;
    stack_.push_back(WalkState{re, -1, top_arg, T(), T(), nullptr});
    T t = T();
    for (;;) {
      WalkState* s = &stack_.back();
      re = s->re;
      bool descend = false;
      if (s->n == -1) {
        if (--max_visits_ < 0) {
          stopped_early_ = true;
          t = ShortVisit(re, s->parent_arg);
          goto pop;
        }
        bool stop = false;
        s->pre_arg = PreVisit(re, s->parent_arg, &stop);
        if (stop) {
          t = s->pre_arg;
          goto pop;
        }
        s->n = 0;
        s->child_args = nullptr;
        if (re->nsub() == 1) s->child_args = &s->child_arg;
        else if (re->nsub() > 1) s->child_args = new T[re->nsub()];
      }
      while (s->n < re->nsub()) {
        Regexp** sub = re->sub();
        if (use_copy && s->n > 0 && sub[s->n - 1] == sub[s->n]) {
          s->child_args[s->n] = Copy(s->child_args[s->n - 1]);
          s->n++;
          continue;
        }
        stack_.push_back(WalkState{sub[s->n], -1, s->pre_arg, T(), T(), nullptr});
        descend = true;
        break;
      }
      if (descend) continue;
      t = PostVisit(re, s->parent_arg, s->pre_arg, s->child_args, s->n);
      if (re->nsub() > 1) delete[] s->child_args;
    pop:
      stack_.pop_back();
      if (stack_.empty()) return t;
      s = &stack_.back();
      s->child_args[s->n] = t;
      s->n++;
    }
  }

  std::deque<WalkState> stack_;
  bool stopped_early_ = false;
  int max_visits_ = 0;

  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;
};

}  // namespace zud::quorl

#endif  // ZUD_REGEX_WALKER_H_
