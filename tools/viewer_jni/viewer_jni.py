#!/usr/bin/python3
"""Writes the C++ natives of one viewer JNI module from its declaration file.

A declaration file has one declaration a line ('#' starts a comment):

  module NAME                     the Java module class (ApiSwigJNI or PlatformGlueSwigJNI)
  include PATH                    a header the natives need
  new CLASS TYPE                  new_CLASS: the address of a new default TYPE
  delete CLASS TYPE               delete_CLASS: destroys the TYPE at the address (0 ignored)
  call FUNCTION TYPE METHOD KIND...
                                  FUNCTION(recv, args): calls METHOD of the receiver, a TYPE,
                                  with one argument per KIND (float, double, int, long, bool,
                                  string, photoid, camera), returning nothing
  get FUNCTION TYPE METHOD RESULT FUNCTION(recv): the receiver's METHOD() as RESULT (float,
                                  photoid: the address of a new copy, camera: a new byte array)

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
}

# Results of `get`: (JNI type, default, conversion of the value `v`).
RESULTS = {
    "float": ("jfloat", "0.0f", "{v}"),
    "photoid": ("jlong", "0", "j::AddressOf(new api::PhotoId({v}))"),
    "camera": ("jbyteArray", "nullptr", "j::FromMessage(env, {v})"),
}


class DeclarationError(Exception):
    pass


def export_name(module, function):
    return PREFIX + module + "_" + function.replace("_", "_1")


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
        if word == "new" and len(args) == 2:
            cls, typ = args
            bodies.append(
                "JNIEXPORT jlong JNICALL %s(JNIEnv*, jclass) {\n"
                "  return j::AddressOf(new %s());\n}\n" % (export_name(module, "new_" + cls), typ))
        elif word == "delete" and len(args) == 2:
            cls, typ = args
            bodies.append(
                "JNIEXPORT void JNICALL %s(JNIEnv*, jclass, jlong address) {\n"
                "  delete j::ObjectAt<%s>(address);\n}\n"
                % (export_name(module, "delete_" + cls), typ))
        elif word == "call" and len(args) >= 3:
            function, typ, method = args[:3]
            kinds = args[3:]
            for kind in kinds:
                if kind not in KINDS:
                    raise DeclarationError("%s: unknown argument kind %r" % (where, kind))
            params = ["JNIEnv* env", "jclass", "jlong self", "jobject"]
            convert = []
            call_args = []
            for i, kind in enumerate(kinds):
                jtype, expr = KINDS[kind]
                if kind == "photoid":
                    params.append("jlong a%d, jobject" % i)
                else:
                    params.append("%s a%d" % (jtype, i))
                if kind == "photoid":
                    convert.append("  const api::PhotoId* p%d =\n"
                                   "      j::RequireObject<const api::PhotoId>(env, a%d, "
                                   "j::kNullPhotoId);\n"
                                   "  if (p%d == nullptr) return;\n" % (i, i, i))
                    call_args.append("*p%d" % i)
                elif kind == "camera":
                    convert.append("  lumo_shared::geom::Camera c%d;\n"
                                   "  bool c%d_present = false;\n"
                                   "  j::ToMessage(env, a%d, &c%d, &c%d_present, "
                                   "j::kUnparsableCamera);\n" % (i, i, i, i, i))
                    call_args.append("c%d" % i)
                elif expr is None:
                    convert.append("  std::string s%d;\n"
                                   "  if (!j::ToStdString(env, a%d, &s%d)) return;\n" % (i, i, i))
                    call_args.append("s%d" % i)
                else:
                    call_args.append(expr.format(a="a%d" % i))
            class_name = typ.split("::")[-1]
            bodies.append(
                "JNIEXPORT void JNICALL %s(%s) {\n"
                "  %s* object = j::RequireReceiver<%s>(env, self, \"%s\");\n"
                "  if (object == nullptr) return;\n"
                "%s"
                "  if (j::Pending(env)) return;\n"
                "  object->%s(%s);\n}\n"
                % (export_name(module, function), ", ".join(params), typ, typ, class_name,
                   "".join(convert), method, ", ".join(call_args)))
        elif word == "get" and len(args) == 4:
            function, typ, method, result = args
            if result not in RESULTS:
                raise DeclarationError("%s: unknown result kind %r" % (where, result))
            jtype, default, conversion = RESULTS[result]
            class_name = typ.split("::")[-1]
            bodies.append(
                "JNIEXPORT %s JNICALL %s(JNIEnv* env, jclass, jlong self, jobject) {\n"
                "  const %s* object = j::RequireReceiver<const %s>(env, self, \"%s\");\n"
                "  if (object == nullptr) return %s;\n"
                "  return %s;\n}\n"
                % (jtype, export_name(module, function), typ, typ, class_name, default,
                   conversion.format(v="object->%s()" % method)))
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
