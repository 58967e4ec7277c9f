// Thread-safety annotations that clang's -Wthread-safety checks; empty under other compilers.
#ifndef ZUD_BASE_THREAD_ANNOTATIONS_H_
#define ZUD_BASE_THREAD_ANNOTATIONS_H_

#if defined(__clang__)
// The annotation macros below all expand through this one, so the choice of compiler is made in a
// single place.
#define ZUD_THREAD_ANNOTATION(x) __attribute__((x))
#else
// The arguments vanish here, so a misspelt mutex name in an annotation goes unnoticed until clang
// builds the code.
#define ZUD_THREAD_ANNOTATION(x)
#endif

#define ZUD_CAPABILITY(name) ZUD_THREAD_ANNOTATION(capability(name))
#define ZUD_SCOPED_CAPABILITY ZUD_THREAD_ANNOTATION(scoped_lockable)
#define ZUD_GUARDED_BY(mu) ZUD_THREAD_ANNOTATION(guarded_by(mu))
// Guards the data pointed to; the pointer itself needs ZUD_GUARDED_BY.
#define ZUD_PT_GUARDED_BY(mu) ZUD_THREAD_ANNOTATION(pt_guarded_by(mu))
#define ZUD_REQUIRES(...) ZUD_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ZUD_ACQUIRE(...) ZUD_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ZUD_RELEASE(...) ZUD_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ZUD_EXCLUDES(...) ZUD_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ZUD_NO_THREAD_SAFETY_ANALYSIS ZUD_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif  // ZUD_BASE_THREAD_ANNOTATIONS_H_
