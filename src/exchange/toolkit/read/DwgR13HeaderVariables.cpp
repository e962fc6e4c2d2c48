// The header variables of an R13/R14 file, read in the order the file stores them.
#include <initializer_list>

#include "BitReader.h"
#include "Drawing.h"
#include "DwgR13FileSections.h"
#include "HeaderRecord.h"

namespace toolkit {
namespace {

// One bit per target, in list order. The file carries no tags, so the order inside each braced
// list is the storage order: swapping two names swaps their values without any error.
template <typename T>
void Bits(std::initializer_list<T*> targets) {
  for (T* target : targets) *target = T(ReadBit());
}

// The cast through i16 gives the pattern 0xFFFF the value -1 before T takes it, so a T wider than
// 16 bits would keep the sign.
template <typename T>
void Shorts(std::initializer_list<T*> targets) {
  for (T* target : targets) *target = T(i16(ReadBitShort()));
}

void Reals(std::initializer_list<double*> targets) {
  for (double* target : targets) ReadBitDouble(target);
}

template <typename T>
void Chars(std::initializer_list<T*> targets) {
  for (T* target : targets) *target = T(ReadBitRawChar());
}

// N comes from the array itself, and one byte is held back from the limit for the terminator: a
// char[64] passes 63.
template <std::size_t N>
void Text(char (&buffer)[N]) {
  ReadBitText(buffer, u16(N - 1));
}

// One space's insertion base, extents, limits, elevation and UCS.
void SpaceVariables(double* base, double* min, double* max, double* limMin, double* limMax, double* elevation,
                    double* origin, double* xDirection, double* yDirection, Handle* ucs) {
  ReadBit3dPoint(base);
  ReadBit3dPoint(min);
  ReadBit3dPoint(max);
  // The limits are raw doubles, while the points around them are bit-coded. Reading them with the
  // wrong call would shift everything that follows.
  ReadBitRaw2dPoint(limMin);
  ReadBitRaw2dPoint(limMax);
  ReadBitDouble(elevation);
  ReadBit3dPoint(origin);
  ReadBit3dPoint(xDirection);
  ReadBit3dPoint(yDirection);
  ReadBitHandle(ucs);
}

}  // namespace

// Each value starts at the bit where the one before it ended, so a read that is added, dropped or
// given another coding moves all later values, the control handles included. The caller must have
// loaded the section into the bit reader first.
i16 DwgR13ReadHeaderVariables(Drawing* drawing, HeaderRecord* h) {
  for (double& value : h->r13Reals) ReadBitDouble(&value);
  for (auto& text : h->r13Texts) Text(text);
  ReadBitLongInto(&h->r13Longs[0]);
  ReadBitLongInto(&h->r13Longs[1]);
  h->r13Short = i16(ReadBitShort());
  ReadBitHandle(&drawing->r13read.firstViewportHeader);
  u8 dropped = 0;
  Bits<u8>({&h->dimaso, &h->dimsho});
  Bits<u8>({&dropped});  // a flag this toolkit does not keep
  Bits<i16>({&h->plinegen, &h->orthomode, &h->regenmode, &h->fillmode, &h->qtextmode, &h->psltscale, &h->limcheck,
             &h->blipmode, &h->usrtimer, &h->skpoly, &h->angdir, &h->splframe, &h->attreq, &h->attdia, &h->mirrtext,
             &h->worldview});
  Bits<u8>({&dropped});  // as above
  Bits<i16>({&h->tilemode, &h->plimcheck, &h->visretain});
  Bits<u8>({&h->delobj, &h->dispsilh, &h->r13Byte});
  // Stored as a bit-coded short but kept in one byte, so it stays out of the Shorts lists; a
  // stored 256 would become 0.
  h->proxygraphics = u8(ReadBitShort());
  Shorts<i16>({&h->dragmode, &h->treedepth, &h->lunits, &h->luprec, &h->aunits, &h->auprec, &h->osmode, &h->attmode,
               &h->coords, &h->pdmode});
  h->pickstyle = u8(ReadBitShort());
  for (i16& value : h->useri) value = i16(ReadBitShort());
  Shorts<i16>({&h->splinesegs, &h->surfu, &h->surfv, &h->surftype, &h->surftab1, &h->surftab2, &h->splinetype,
               &h->shadedge, &h->shadedif, &h->unitmode, &h->maxactvp, &h->r13Words[0], &h->cmljust, &h->r13Words[1]});
  Reals({&h->ltscale, &h->textsize, &h->tracewid, &h->sketchinc, &h->filletrad, &h->thickness, &h->angbase, &h->pdsize,
         &h->plinewid});
  for (double& value : h->userr) ReadBitDouble(&value);
  Reals({&h->chamfera, &h->chamferb, &h->chamferc, &h->chamferd, &h->unnamedReal, &h->cmlscale, &h->celtscale});
  Text(h->menu);
  // Each date takes two longs, filled in the order they are stored.
  for (i32* date : {h->tdcreate, h->tdupdate, h->tdindwg, h->tdusrtimer}) {
    ReadBitLongInto(&date[0]);
    ReadBitLongInto(&date[1]);
  }
  h->cecolor = i16(ReadBitShort());
  ReadBitHandle(&h->handseed);
  CurrentRecordHandles& c = h->current;
  for (Handle* handle : {&c.layer, &c.textStyle, &c.linetype, &c.dimStyle, &c.mlineStyle}) ReadBitHandle(handle);
  // The paper-space set is stored before the model-space set, and both have the same layout.
  // Exchanging the two calls would still read cleanly but swap the spaces.
  SpaceVariables(h->pinsbase, h->pextmin, h->pextmax, h->plimmin, h->plimmax, &h->pelevation, h->pucsorg, h->pucsxdir,
                 h->pucsydir, &c.paperUcs);
  SpaceVariables(h->insbase, h->extmin, h->extmax, h->limmin, h->limmax, &h->elevation, h->ucsorg, h->ucsxdir,
                 h->ucsydir, &c.ucs);
  // The dimension flags alternate between single bits and whole raw bytes, so lists of the same
  // kind cannot be merged.
  Bits<u8>({&h->dimtol, &h->dimlim, &h->dimtih, &h->dimtoh, &h->dimse1, &h->dimse2, &h->dimalt, &h->dimtofl, &h->dimsah,
            &h->dimtix, &h->dimsoxd});
  Chars<u8>({&h->dimaltd, &h->dimzin});
  Bits<u8>({&h->dimsd1, &h->dimsd2});
  Chars<u8>({&h->dimtolj, &h->dimjust, &h->dimfit});
  Bits<u8>({&h->dimupt});
  Chars<u8>({&h->dimtzin, &h->dimaltz, &h->dimalttz, &h->dimtad});
  Shorts<i16>({&h->dimunit, &h->dimaunit, &h->dimdec, &h->dimtdec, &h->dimaltu, &h->dimalttd});
  ReadBitHandle(&c.dimTextStyle);
  Reals({&h->dimscale, &h->dimasz, &h->dimexo, &h->dimdli, &h->dimexe, &h->dimrnd, &h->dimdle, &h->dimtp, &h->dimtm,
         &h->dimtxt, &h->dimcen, &h->dimtsz, &h->dimaltf, &h->dimlfac, &h->dimtvp, &h->dimtfac, &h->dimgap});
  Text(h->dimpost);
  Text(h->dimapost);
  Text(h->dimblk);
  Text(h->dimblk1);
  Text(h->dimblk2);
  Shorts<i16>({&h->dimclrd, &h->dimclre, &h->dimclrt});
  // The array order matters later: ReadControlObjects pairs control i with entry i of
  // kControlCounts.
  for (Handle& control : drawing->controls) ReadBitHandle(&control);
  for (Handle* handle : {&drawing->groupDictionary, &drawing->mlineStyleDictionary, &drawing->namedObjectDictionary,
                         &drawing->paperSpaceBlock, &drawing->modelSpaceBlock, &drawing->byLayerLinetype,
                         &drawing->byBlockLinetype})
    ReadBitHandle(handle);
  // Nothing is tested before this point, so on 0 the record and the drawing may already hold a
  // mixture of read and unusable values.
  return BitReaderFailed() ? 0 : 1;
}

}  // namespace toolkit
