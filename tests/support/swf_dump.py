"""Prints an SWF file as yaswfp parses it, one "path=value" line per field, for the C++ tests.

Run with Debian's own interpreter (/usr/bin/python3), where python3-yaswfp is installed.
Bit fields yaswfp leaves unsigned (matrix and colour transform terms) are printed signed;
the tags yaswfp does not decode (DefineBitsLossless2, SoundStreamHead2, SoundStreamBlock)
are decoded here.
"""

import struct
import sys
import zlib

from yaswfp import swfparser


def signed(value, bits):
    if value is None or not bits:
        return 0
    return value - (1 << bits) if value & (1 << (bits - 1)) else value


def fix_signs(obj):
    kind = getattr(obj, "name", "")
    if kind == "Matrix":
        for field, width in (("ScaleX", "NScaleBits"), ("ScaleY", "NScaleBits"),
                             ("RotateSkew0", "NRotateBits"), ("RotateSkew1", "NRotateBits"),
                             ("TranslateX", "NTranslateBits"), ("TranslateY", "NTranslateBits")):
            if hasattr(obj, field):
                setattr(obj, field, signed(getattr(obj, field), getattr(obj, width)))
    elif kind == "CXformWithAlpha":
        for field in ("RedMultTerm", "GreenMultTerm", "BlueMultTerm", "AlphaMultTerm",
                      "RedAddTerm", "GreenAddTerm", "BlueAddTerm", "AlphaAddTerm"):
            if hasattr(obj, field):
                setattr(obj, field, signed(getattr(obj, field), obj.NBits))


def decode_raw(tag, out, prefix):
    data = tag.raw_payload
    if tag.name == "DefineBitsLossless2":
        ident, kind, width, height = struct.unpack("<HBHH", data[:7])
        pixels = zlib.decompress(data[7:])
        out.append("%s.CharacterID=%d" % (prefix, ident))
        out.append("%s.BitmapFormat=%d" % (prefix, kind))
        out.append("%s.BitmapWidth=%d" % (prefix, width))
        out.append("%s.BitmapHeight=%d" % (prefix, height))
        out.append("%s.Pixels=%s" % (prefix, pixels.hex()))
    elif tag.name == "SoundStreamHead2":
        first, second, count = struct.unpack("<BBH", data[:4])
        out.append("%s.PlaybackSoundRate=%d" % (prefix, (first >> 2) & 3))
        out.append("%s.PlaybackSoundSize=%d" % (prefix, (first >> 1) & 1))
        out.append("%s.PlaybackSoundType=%d" % (prefix, first & 1))
        out.append("%s.StreamSoundCompression=%d" % (prefix, second >> 4))
        out.append("%s.StreamSoundRate=%d" % (prefix, (second >> 2) & 3))
        out.append("%s.StreamSoundSize=%d" % (prefix, (second >> 1) & 1))
        out.append("%s.StreamSoundType=%d" % (prefix, second & 1))
        out.append("%s.StreamSoundSampleCount=%d" % (prefix, count))
        if second >> 4 == 2:
            out.append("%s.LatencySeek=%d" % (prefix, struct.unpack("<h", data[4:6])[0]))
    elif tag.name == "SoundStreamBlock":
        count, seek = struct.unpack("<Hh", data[:4])
        out.append("%s.SampleCount=%d" % (prefix, count))
        out.append("%s.SeekSamples=%d" % (prefix, seek))
        out.append("%s.DataLength=%d" % (prefix, len(data) - 4))
        out.append("%s.DataStart=%s" % (prefix, data[4:8].hex()))
    else:
        out.append("%s.RawLength=%d" % (prefix, len(data)))


def emit(prefix, value, out):
    if isinstance(value, swfparser.SWFObject):
        fix_signs(value)
        out.append("%s.kind=%s" % (prefix, type(value).__name__))
        out.append("%s.name=%s" % (prefix, value.name))
        if hasattr(value, "raw_payload"):
            decode_raw(value, out, prefix)
            return
        for field in value._attribs:
            emit(prefix + "." + field, getattr(value, field), out)
    elif isinstance(value, list):
        out.append("%s.count=%d" % (prefix, len(value)))
        for index, item in enumerate(value):
            emit("%s[%d]" % (prefix, index), item, out)
    elif isinstance(value, bytes):
        out.append("%s=%s" % (prefix, value.hex()))
    else:
        out.append("%s=%s" % (prefix, value))


def signed_rect(parser):
    """RECT as signed values (yaswfp reads them unsigned)."""
    bits = swfparser.BitConsumer(parser._src)
    width = bits.u_get(5)
    rect = swfparser._make_object("Rect")
    for field in ("Xmin", "Xmax", "Ymin", "Ymax"):
        setattr(rect, field, signed(bits.u_get(width), width))
    return rect


def main():
    swfparser.SWFParser._get_struct_rect = signed_rect
    with open(sys.argv[1], "rb") as source:
        parsed = swfparser.SWFParser(source)
    out = []
    emit("header", parsed.header, out)
    emit("tags", parsed.tags, out)
    print("\n".join(out))


main()
