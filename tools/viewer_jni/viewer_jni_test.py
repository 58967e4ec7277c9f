#!/usr/bin/python3
"""Checks of the viewer natives generator: export names, conversions and refused lines."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_jni  # noqa: E402


class ViewerJniTest(unittest.TestCase):
    def test_export_names_escape_underscores(self):
        for function, expected in [
            ("Renderer_setPhotos__SWIG_0", "ApiSwigJNI_Renderer_1setPhotos_1_1SWIG_10"),
            ("new_PhotoId", "ApiSwigJNI_new_1PhotoId"),
            ("swig_module_init", "ApiSwigJNI_swig_1module_1init"),
        ]:
            self.assertEqual(viewer_jni.PREFIX + expected,
                             viewer_jni.export_name("ApiSwigJNI", function))

    def test_call_converts_in_order(self):
        text = viewer_jni.generate(
            ["module ApiSwigJNI", "call T_f api::T F string bool float  # comment"], "d")
        self.assertIn("ApiSwigJNI_T_1f(JNIEnv* env, jclass, jlong self, jobject, "
                      "jstring a0, jboolean a1, jfloat a2)", text)
        # The receiver is checked before the string is taken.
        self.assertLess(text.index("RequireReceiver"), text.index("ToStdString"))
        self.assertIn("object->F(s0, a1 != 0, a2);", text)

    def test_camera_and_photo_arguments(self):
        text = viewer_jni.generate(
            ["module ApiSwigJNI", "call T_f api::T F camera photoid",
             "get T_g api::T G copy:api::PhotoId"],
            "d")
        # A camera that does not parse raises and conversion goes on; the call waits for both.
        self.assertLess(text.index("kUnparsableCamera"), text.index("kNullPhotoId"))
        self.assertLess(text.index("kNullPhotoId"), text.index("if (j::Pending(env)) return;"))
        self.assertIn("object->F(m0, *p1);", text)
        self.assertIn("return j::AddressOf(new api::PhotoId(object->G()));", text)

    def test_statics_arrays_and_results(self):
        text = viewer_jni.generate(
            ["module M",
             "static T_make api::T::Make ptr:api::C string -> unique",
             "call T_rail api::T Rail doubles4 -> bool",
             "call T_data api::T Data bytes_len",
             "call T_decode api::T Decode bytes",
             "upcast T api::T api::Base",
             "nothing T_idle"],
            "d")
        # No receiver for a static; the pointer argument takes an address and a proxy.
        self.assertIn("M_T_1make(JNIEnv* env, jclass, jlong a0, jobject, jstring a1)", text)
        self.assertIn("return j::AddressOf((api::T::Make(j::ObjectAt<api::C>(a0), s1)).release());",
                      text)
        self.assertIn("j::RailDoubles d0(env, a0);", text)
        self.assertIn("object->Rail(d0.data())", text)
        self.assertIn("jbyteArray a0, jlong a0_length", text)
        self.assertIn("object->Data(b0.data(), b0.length());", text)
        self.assertIn("if (!j::ToByteString(env, a0, &b0)) return;", text)
        self.assertIn("static_cast<api::Base*>(j::ObjectAt<api::T>(address))", text)
        self.assertIn("M_T_1idle(JNIEnv*, jclass) {\n}", text)

    def test_director_functions(self):
        text = viewer_jni.generate(
            ["module M", "director Image api::Image j::D chars int glenum"], "d")
        self.assertIn("return j::AddressOf(new j::D(env, s0.get(), a1, *g2));", text)
        self.assertIn("j::kNullGlEnum", text)
        self.assertIn("M_Image_1director_1connect(JNIEnv* env, jclass, jobject self, "
                      "jlong address, jboolean mem_own, jboolean weak_global)", text)
        self.assertIn("j::DirectorAt(j::ObjectAt<api::Image>(address))", text)
        self.assertIn("M_Image_1change_1ownership", text)

    def test_refused_lines(self):
        for lines, needle in [
            (["new A api::A"], "before the module line"),
            (["module M", "call A_f api::A F char"], "unknown argument kind 'char'"),
            (["module M", "frobnicate A"], "cannot read"),
            (["module M", "get A_g api::A G text"], "unknown result kind 'text'"),
            (["module M", "call A_f api::A F -> copy:"], "unknown result kind 'copy:'"),
            (["module M", "new A"], "cannot read"),
        ]:
            with self.assertRaises(viewer_jni.DeclarationError) as caught:
                viewer_jni.generate(lines, "decl")
            self.assertIn(needle, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
