// Closures: callbacks that call a function with one bound argument.
//
// A one-shot closure (NewCallback) deletes itself when it has run; running it twice is a use
// after free. A permanent closure (NewPermanentCallback) runs any number of times and belongs
// to whoever made it, who deletes it (DeleteVirtual accepts null).
//
//   ResultCallback<Storage*>* make = NewCallback(&CreateStorage, arena);
//   Storage* storage = make->Run();  // `make` is gone now
//
// Thread-safety: a closure is as safe to run concurrently as its function; a one-shot closure
// runs once, on one thread.
#ifndef ZUD_UTIL_CALLBACK_CLOSURE_H_
#define ZUD_UTIL_CALLBACK_CLOSURE_H_

#include <type_traits>
#include <utility>

namespace zud {

template <typename R>
class ResultCallback {
 public:
  virtual ~ResultCallback() = default;
  // Calls the function and returns its result; a one-shot closure is deleted afterwards.
  virtual R Run() = 0;
};

using Closure = ResultCallback<void>;

template <typename R, typename Arg>
class FunctionClosure1 final : public ResultCallback<R> {
 public:
  using Function = R (*)(Arg);

  FunctionClosure1(Function function, bool self_deleting, Arg arg)
      : function_(function), self_deleting_(self_deleting), arg_(std::move(arg)) {}

  R Run() override {
    if constexpr (std::is_void_v<R>) {
      function_(arg_);
      if (self_deleting_) delete this;
    } else {
      R result = function_(arg_);
      if (self_deleting_) delete this;
      return result;
    }
  }

 private:
  Function function_;
  bool self_deleting_;
  Arg arg_;
};

template <typename R, typename Arg>
ResultCallback<R>* NewCallback(R (*function)(Arg), std::type_identity_t<Arg> arg) {
  return new FunctionClosure1<R, Arg>(function, true, std::move(arg));
}

template <typename R, typename Arg>
ResultCallback<R>* NewPermanentCallback(R (*function)(Arg), std::type_identity_t<Arg> arg) {
  return new FunctionClosure1<R, Arg>(function, false, std::move(arg));
}

// Deletes `p` through its virtual destructor; nothing for null.
template <typename T>
void DeleteVirtual(T* p) {
  if (p != nullptr) delete p;
}

}  // namespace zud

#endif  // ZUD_UTIL_CALLBACK_CLOSURE_H_
