/*
 * Ties byte positions in the header block to members of HeaderRecord, so that one walk over the
 * table can serve copying in either direction. A caller takes the table and its count from
 * R12HeaderFields, can pass over the entries whose code range leaves out its version, and asks
 * R12FieldSize how many block bytes an entry takes. The data is constant and nothing is kept
 * between calls. Member offsets follow a changed HeaderRecord on the next build, while the block
 * offsets are fixed by the file format and must stay as they are.
 */
#include "DwgR12HeaderLayout.h"

#include "HeaderRecord.h"

namespace toolkit {
namespace {

// Builds an entry for a field whose size follows from its kind, so length stays 0. The member may
// be an array element, as in r12Reals[1]. The u16 cast keeps only 16 bits, so a member must start
// within the first 65536 bytes of HeaderRecord. The first code has to agree with the block
// lengths: dimalt at 0x3A1 is byte 929, just past the 929 bytes of code 0, so it starts at code 1.
// The offset alone does not settle it, as plinegen at 0x76 starts at code 4.
#define VL_R12(offset, kind, member, first, last) \
  {offset, kind, 0, u16(offsetof(HeaderRecord, member)), first, last}
// A text entry carries its own byte length, and its last code is fixed at 4. The length must not
// reach into the next field: dimpost takes 16 bytes from 0x3A5 and ends where dimapost begins, at
// 0x3B5.
#define VL_R12_TEXT(offset, length, member, first) \
  {offset, kR12Text, length, u16(offsetof(HeaderRecord, member)), first, 4}

// MENU, USERI/USERR, MIRRTEXT, WORLDVIEW, VISRETAIN, DWGCODEPAGE, HANDLING and HANDSEED are not
// here: their reading depends on the header length or the version.
constexpr R12HeaderField kFields[] = {
    VL_R12(0x5E, kR12Point3, insbase, 0, 4),
    VL_R12(0x76, kR12Word, plinegen, 4, 4),
    VL_R12(0x78, kR12Point3, extmin, 0, 4),
    VL_R12(0x90, kR12Point3, extmax, 0, 4),
    VL_R12(0xA8, kR12Point2, limmin, 0, 4),
    VL_R12(0xB8, kR12Point2, limmax, 0, 4),
    VL_R12(0xC8, kR12Point3, viewctr, 0, 4),
    VL_R12(0xE0, kR12Double, viewsize, 0, 4),
    VL_R12(0xE8, kR12Word, snapmode, 0, 4),
    VL_R12(0xEA, kR12Point2, snapunit, 0, 4),
    VL_R12(0xFA, kR12Point2, snapbase, 0, 4),
    VL_R12(0x10A, kR12Double, snapang, 0, 4),
    VL_R12(0x112, kR12Word, snapstyle, 0, 4),
    VL_R12(0x114, kR12Word, snapisopair, 0, 4),
    VL_R12(0x116, kR12Word, gridmode, 0, 4),
    VL_R12(0x118, kR12Point2, gridunit, 0, 4),
    VL_R12(0x128, kR12Word, orthomode, 0, 4),
    VL_R12(0x12A, kR12Word, regenmode, 0, 4),
    VL_R12(0x12C, kR12Word, fillmode, 0, 4),
    VL_R12(0x12E, kR12Word, qtextmode, 0, 4),
    VL_R12(0x130, kR12Word, dragmode, 0, 4),
    VL_R12(0x132, kR12Double, ltscale, 0, 4),
    VL_R12(0x13A, kR12Double, textsize, 0, 4),
    VL_R12(0x142, kR12Double, tracewid, 0, 4),
    VL_R12(0x156, kR12Word, psltscale, 4, 4),
    VL_R12(0x158, kR12Word, treedepth, 4, 4),
    VL_R12(0x164, kR12Word, lunits, 0, 4),
    VL_R12(0x166, kR12Word, luprec, 0, 4),
    VL_R12(0x168, kR12Word, axismode, 0, 4),
    VL_R12(0x16A, kR12Point2, axisunit, 0, 4),
    VL_R12(0x17A, kR12Double, sketchinc, 0, 4),
    VL_R12(0x182, kR12Double, filletrad, 0, 4),
    VL_R12(0x18A, kR12Word, aunits, 0, 4),
    VL_R12(0x18C, kR12Word, auprec, 0, 4),
    VL_R12(0x190, kR12Word, osmode, 0, 4),
    VL_R12(0x192, kR12Word, attmode, 0, 4),
    VL_R12(0x1A3, kR12Double, dimscale, 0, 4),
    VL_R12(0x1AB, kR12Double, dimasz, 0, 4),
    VL_R12(0x1B3, kR12Double, dimexo, 0, 4),
    VL_R12(0x1BB, kR12Double, dimdli, 0, 4),
    VL_R12(0x1C3, kR12Double, dimexe, 0, 4),
    VL_R12(0x1CB, kR12Double, dimtp, 0, 4),
    VL_R12(0x1D3, kR12Double, dimtm, 0, 4),
    VL_R12(0x1DB, kR12Double, dimtxt, 0, 4),
    VL_R12(0x1E3, kR12Double, dimcen, 0, 4),
    VL_R12(0x1EB, kR12Double, dimtsz, 0, 4),
    VL_R12(0x1F3, kR12Byte, dimtol, 0, 4),
    VL_R12(0x1F4, kR12Byte, dimlim, 0, 4),
    VL_R12(0x1F5, kR12Byte, dimtih, 0, 4),
    VL_R12(0x1F6, kR12Byte, dimtoh, 0, 4),
    VL_R12(0x1F7, kR12Byte, dimse1, 0, 4),
    VL_R12(0x1F8, kR12Byte, dimse2, 0, 4),
    VL_R12(0x1F9, kR12Byte, dimtad, 0, 4),
    VL_R12(0x1FA, kR12Word, limcheck, 0, 4),
    // From here on the reader's half.
    VL_R12(0x229, kR12Double, elevation, 0, 4),
    VL_R12(0x231, kR12Double, thickness, 0, 4),
    VL_R12(0x239, kR12Point3, viewdir, 0, 4),
    VL_R12(0x2E3, kR12Word, blipmode, 0, 4),
    VL_R12(0x2E5, kR12Byte, dimzin, 0, 4),
    VL_R12(0x2E6, kR12Double, dimrnd, 0, 4),
    VL_R12(0x2EE, kR12Double, dimdle, 0, 4),
    VL_R12_TEXT(0x2F6, 31, dimblk, 0),
    VL_R12(0x319, kR12Word, coords, 0, 4),
    VL_R12(0x31B, kR12Word, cecolor, 0, 4),
    VL_R12(0x31F, kR12Date, tdcreate, 0, 4),
    VL_R12(0x327, kR12Date, tdupdate, 0, 4),
    VL_R12(0x32F, kR12Date, tdindwg, 0, 4),
    VL_R12(0x337, kR12Date, tdusrtimer, 0, 4),
    VL_R12(0x33F, kR12Word, usrtimer, 0, 4),
    VL_R12(0x341, kR12Word, fastzoom, 0, 4),
    VL_R12(0x343, kR12Word, skpoly, 0, 4),
    VL_R12(0x353, kR12Double, angbase, 0, 4),
    VL_R12(0x35B, kR12Word, angdir, 0, 4),
    VL_R12(0x35D, kR12Word, pdmode, 0, 4),
    VL_R12(0x35F, kR12Double, pdsize, 0, 4),
    VL_R12(0x367, kR12Double, plinewid, 0, 4),
    // After USERI and USERR (0x36F to 0x3A0), which the reader takes from the rest it reads.
    VL_R12(0x3A1, kR12Byte, dimalt, 1, 4),
    VL_R12(0x3A2, kR12Byte, dimaltd, 1, 4),
    VL_R12(0x3A3, kR12Byte, dimaso, 1, 4),
    VL_R12(0x3A4, kR12Byte, dimsho, 1, 4),
    VL_R12_TEXT(0x3A5, 16, dimpost, 1),
    VL_R12_TEXT(0x3B5, 16, dimapost, 1),
    VL_R12(0x3C5, kR12Double, dimaltf, 1, 4),
    VL_R12(0x3CD, kR12Double, dimlfac, 1, 4),
    VL_R12(0x3D5, kR12Word, splinesegs, 2, 4),
    VL_R12(0x3D7, kR12Word, splframe, 2, 4),
    VL_R12(0x3D9, kR12Word, attreq, 2, 4),
    VL_R12(0x3DB, kR12Word, attdia, 2, 4),
    VL_R12(0x3DD, kR12Double, chamfera, 2, 4),
    VL_R12(0x3E5, kR12Double, chamferb, 2, 4),
    VL_R12(0x3FB, kR12Point3, ucsorg, 3, 4),
    VL_R12(0x413, kR12Point3, ucsxdir, 3, 4),
    VL_R12(0x42B, kR12Point3, ucsydir, 3, 4),
    VL_R12(0x443, kR12Point3, r12Point, 3, 4),
    VL_R12(0x45B, kR12Double, r12Reals[0], 3, 4),
    VL_R12(0x463, kR12Double, viewtwist, 3, 4),
    VL_R12(0x46B, kR12Double, r12Reals[1], 3, 4),
    VL_R12(0x473, kR12Double, r12Reals[2], 3, 4),
    VL_R12(0x47B, kR12Word, r12Words[0], 3, 4),
    VL_R12(0x47D, kR12Byte, dimtofl, 3, 4),
    VL_R12_TEXT(0x47E, 32, dimblk1, 3),
    VL_R12_TEXT(0x49F, 32, dimblk2, 3),
    VL_R12(0x4C0, kR12Byte, dimsah, 3, 4),
    VL_R12(0x4C1, kR12Byte, dimtix, 3, 4),
    VL_R12(0x4C2, kR12Byte, dimsoxd, 3, 4),
    VL_R12(0x4C3, kR12Double, dimtvp, 3, 4),
    VL_R12_TEXT(0x4CB, 32, r12Name, 3),
    VL_R12(0x4F6, kR12Word, surfu, 3, 4),
    VL_R12(0x4F8, kR12Word, surfv, 3, 4),
    VL_R12(0x4FA, kR12Word, surftype, 3, 4),
    VL_R12(0x4FC, kR12Word, surftab1, 3, 4),
    VL_R12(0x4FE, kR12Word, surftab2, 3, 4),
    VL_R12(0x50A, kR12Word, flatland, 3, 4),
    VL_R12(0x50C, kR12Word, splinetype, 3, 4),
    VL_R12(0x50E, kR12Word, r12Words[1], 3, 4),
    VL_R12(0x51E, kR12Word, r12Words[2], 4, 4),
    VL_R12(0x520, kR12Word, r12Words[3], 4, 4),
    VL_R12(0x531, kR12Word, dimclrd, 4, 4),
    VL_R12(0x533, kR12Word, dimclre, 4, 4),
    VL_R12(0x535, kR12Word, dimclrt, 4, 4),
    VL_R12(0x537, kR12Word, shadedge, 4, 4),
    VL_R12(0x539, kR12Word, shadedif, 4, 4),
    VL_R12(0x53D, kR12Word, unitmode, 4, 4),
    VL_R12(0x5DF, kR12Double, dimtfac, 4, 4),
    VL_R12(0x5E7, kR12Point3, pucsorg, 4, 4),
    VL_R12(0x5FF, kR12Point3, pucsxdir, 4, 4),
    VL_R12(0x617, kR12Point3, pucsydir, 4, 4),
    VL_R12(0x631, kR12Word, tilemode, 4, 4),
    VL_R12(0x633, kR12Word, plimcheck, 4, 4),
    VL_R12(0x637, kR12Point3, pextmin, 4, 4),
    VL_R12(0x64F, kR12Point3, pextmax, 4, 4),
    VL_R12(0x667, kR12Point2, plimmin, 4, 4),
    VL_R12(0x677, kR12Point2, plimmax, 4, 4),
    VL_R12(0x687, kR12Point3, pinsbase, 4, 4),
    VL_R12(0x6A9, kR12Word, maxactvp, 4, 4),
    VL_R12(0x6AB, kR12Double, dimgap, 4, 4),
    VL_R12(0x6B3, kR12Double, pelevation, 4, 4),
};

#undef VL_R12
#undef VL_R12_TEXT

}  // namespace

// The count comes from the array itself, so a new entry needs no second change. The pointer is to
// static data, which stays valid for the whole run and is not the caller's to free; count must not
// be null.
const R12HeaderField* R12HeaderFields(int* count) {
  *count = int(sizeof kFields / sizeof kFields[0]);
  return kFields;
}

// Gives the bytes a field takes in the block, not the size of its member in memory. The sizes can
// be checked against the offsets: insbase at 0x5E is a point of 24 bytes and so ends at 0x76,
// where plinegen begins.
u32 R12FieldSize(const R12HeaderField& field) {
  switch (field.kind) {
    case kR12Word: return 2;
    case kR12Byte: return 1;
    case kR12Double: return 8;
    case kR12Point2: return 16;
    case kR12Point3: return 24;
    case kR12Date: return 8;
    // Text fields take the length from their entry. A kind without a case would also end here and,
    // with the 0 that VL_R12 stores, get size 0, so a new kind needs its own case.
    default: return field.length;
  }
}

}  // namespace toolkit
