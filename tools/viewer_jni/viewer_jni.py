#!/usr/bin/python3
"""Writes the C++ natives of one viewer JNI module from its declaration file.

A declaration file has one declaration a line ('#' starts a comment):

  module NAME                     the Java module class (ApiSwigJNI or PlatformGlueSwigJNI)
  include PATH                    a header the natives need
  new CLASS TYPE KIND...          new_CLASS: the address of a new TYPE built from the
                                  arguments (CLASS may carry an overload suffix __SWIG_n)
  member CLASS TYPE MEMBER KIND   CLASS_MEMBER_set (nothing for address 0) and CLASS_MEMBER_get
                                  of a public data member of KIND float or int
  delete CLASS TYPE               delete_CLASS: destroys the TYPE at the address (0 ignored)
  call FUNCTION TYPE METHOD KIND...
                                  FUNCTION(recv, args): calls METHOD of the receiver, a TYPE,
                                  with one argument per KIND (float, double, int, long, bool,
                                  string, photoid, camera, camera_ptr: null for a null array),
                                  returning nothing, or with `-> RESULT` its result
  get FUNCTION TYPE METHOD RESULT the same as `call FUNCTION TYPE METHOD -> RESULT`; results
                                  are float, int, bool, photoid (the address of a new copy)
                                  and camera (a new byte array)

Arguments are converted in order; a failed null check returns at once, an unparsable camera
raises and conversion goes on, and the method is called only when nothing is pending. A null
camera array passes an empty camera.

Every exported name is Java_com_vexora_geo_imagery_viewer_jni_ + module + _ + the function
name with each underscore written _1.
"""

import argparse
import sys

PREFIX = "Java_com_vexora_geo_imagery_viewer_jni_"
NAMESPACE = "geo_imagery_viewer_lib_render"

# Java argument kinds: (JNI type, native expression of the argument `a`).
KINDS = {
    "float": ("jfloat", "{a}"),
    "double": ("jdouble", "{a}"),
    "int": ("jint", "{a}"),
    "long": ("jlong", "{a}"),
    "bool": ("jboolean", "{a} != 0"),
    "string": ("jstring", None),
    "photoid": ("jlong", None),
    "camera": ("jbyteArray", None),
    "camera_ptr": ("jbyteArray", None),
}

# Results of `get`: (JNI type, default, conversion of the value `v`).
RESULTS = {
    "float": ("jfloat", "0.0f", "{v}"),
    "int": ("jint", "0", "{v}"),
    "bool": ("jboolean", "JNI_FALSE", "({v}) ? JNI_TRUE : JNI_FALSE"),
    "photoid": ("jlong", "0", "j::AddressOf(new api::PhotoId({v}))"),
    "camera": ("jbyteArray", "nullptr", "j::FromMessage(env, {v})"),
}


class DeclarationError(Exception):
    pass


def export_name(module, function):
    return PREFIX + module + "_" + function.replace("_", "_1")


def convert_args(kinds, default, where):
    """The JNI parameters, conversion code and native arguments of `kinds`, in order."""
    params, convert, call_args = [], [], []
    for i, kind in enumerate(kinds):
        if kind not in KINDS:
            raise DeclarationError("%s: unknown argument kind %r" % (where, kind))
        jtype, expr = KINDS[kind]
        if kind == "photoid":
            params.append("jlong a%d, jobject" % i)
            convert.append("  const api::PhotoId* p%d =\n"
                           "      j::RequireObject<const api::PhotoId>(env, a%d, j::kNullPhotoId);\n"
                           "  if (p%d == nullptr) return%s;\n" % (i, i, i, default))
            call_args.append("*p%d" % i)
            continue
        params.append("%s a%d" % (jtype, i))
        if kind in ("camera", "camera_ptr"):
            convert.append("  lumo_shared::geom::Camera c%d;\n"
                           "  bool c%d_present = false;\n"
                           "  j::ToMessage(env, a%d, &c%d, &c%d_present, j::kUnparsableCamera);\n"
                           % (i, i, i, i, i))
            call_args.append("c%d" % i if kind == "camera" else "c%d_present ? &c%d : nullptr" % (i, i))
        elif kind == "string":
            convert.append("  std::string s%d;\n"
                           "  if (!j::ToStdString(env, a%d, &s%d)) return%s;\n" % (i, i, i, default))
            call_args.append("s%d" % i)
        else:
            call_args.append(expr.format(a="a%d" % i))
    if convert:
        convert.append("  if (j::Pending(env)) return%s;\n" % default)
    return params, "".join(convert), call_args


def split_result(args, where):
    """(arguments, result kind or None) of `ARG... [-> RESULT]`."""
    if "->" not in args:
        return args, None
    i = args.index("->")
    if i != len(args) - 2 or args[-1] not in RESULTS:
        raise DeclarationError("%s: unknown result kind %r" % (where, " ".join(args[i + 1:])))
    return args[:i], args[-1]


def generate(lines, source_name):
    module = None
    includes = []
    bodies = []
    for number, raw in enumerate(lines, 1):
        line = raw.split("#", 1)[0].split()
        if not line:
            continue
        where = "%s:%d" % (source_name, number)
        word, args = line[0], line[1:]
        if word == "module" and len(args) == 1:
            module = args[0]
            continue
        if word == "include" and len(args) == 1:
            includes.append(args[0])
            continue
        if module is None:
            raise DeclarationError(where + ": a declaration before the module line")
        if word == "new" and len(args) >= 2:
            cls, typ = args[:2]
            params, convert, call_args = convert_args(args[2:], " 0", where)
            env = "JNIEnv* env" if args[2:] else "JNIEnv*"
            bodies.append(
                "JNIEXPORT jlong JNICALL %s(%s) {\n%s"
                "  return j::AddressOf(new %s(%s));\n}\n"
                % (export_name(module, "new_" + cls), ", ".join([env, "jclass"] + params),
                   convert, typ, ", ".join(call_args)))
        elif word == "member" and len(args) == 4 and args[3] in ("float", "int"):
            cls, typ, member, kind = args
            jtype = RESULTS[kind][0]
            # The setter does nothing for address 0; the getter raises.
            bodies.append(
                "JNIEXPORT void JNICALL %s(JNIEnv*, jclass, jlong self, jobject, %s value) {\n"
                "  if (%s* object = j::ObjectAt<%s>(self)) object->%s = value;\n}\n"
                % (export_name(module, "%s_%s_set" % (cls, member)), jtype, typ, typ, member))
            bodies.append(
                "JNIEXPORT %s JNICALL %s(JNIEnv* env, jclass, jlong self, jobject) {\n"
                "  const %s* object = j::RequireReceiver<const %s>(env, self, \"%s\");\n"
                "  return object == nullptr ? 0 : object->%s;\n}\n"
                % (jtype, export_name(module, "%s_%s_get" % (cls, member)), typ, typ,
                   typ.split("::")[-1], member))
        elif word == "delete" and len(args) == 2:
            cls, typ = args
            bodies.append(
                "JNIEXPORT void JNICALL %s(JNIEnv*, jclass, jlong address) {\n"
                "  delete j::ObjectAt<%s>(address);\n}\n"
                % (export_name(module, "delete_" + cls), typ))
        elif word in ("call", "get") and len(args) >= 3:
            function, typ, method = args[:3]
            rest = args[3:]
            if word == "get":
                if len(rest) != 1:
                    raise DeclarationError("%s: cannot read %r" % (where, raw.strip()))
                rest = ["->"] + rest
            kinds, result = split_result(rest, where)
            jtype, default, conversion = RESULTS[result] if result else ("void", "", "{v}")
            ret = " " + default if result else ""
            params, convert, call_args = convert_args(kinds, ret, where)
            class_name = typ.split("::")[-1]
            const = "const " if result else ""
            call = "object->%s(%s)" % (method, ", ".join(call_args))
            body = ("  return %s;\n" % conversion.format(v=call)) if result else "  %s;\n" % call
            bodies.append(
                "JNIEXPORT %s JNICALL %s(%s) {\n"
                "  %s%s* object = j::RequireReceiver<%s%s>(env, self, \"%s\");\n"
                "  if (object == nullptr) return%s;\n"
                "%s%s}\n"
                % (jtype, export_name(module, function),
                   ", ".join(["JNIEnv* env", "jclass", "jlong self", "jobject"] + params),
                   const, typ, const, typ, class_name, ret, convert, body))
        else:
            raise DeclarationError("%s: cannot read %r" % (where, raw.strip()))
    out = ["// Generated by tools/viewer_jni/viewer_jni.py from %s; do not edit.\n" % source_name,
           "#include <jni.h>\n\n#include <string>\n\n"]
    out += ['#include "%s"\n' % path for path in includes]
    out.append('#include "imagery/viewer/jni/swig_runtime.h"\n\n')
    out.append("namespace j = %s::jni;\nnamespace api = %s::api;\n\n" % (NAMESPACE, NAMESPACE))
    out.append('extern "C" {\n\n')
    out.append("\n".join(bodies))
    out.append('\n}  // extern "C"\n')
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--name", help="the declaration file's name in the output's header")
    parser.add_argument("declarations")
    options = parser.parse_args()
    with open(options.declarations, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        text = generate(lines, options.name or options.declarations)
    except DeclarationError as e:
        print(e, file=sys.stderr)
        return 1
    with open(options.out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
