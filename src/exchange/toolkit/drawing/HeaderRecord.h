// The header variables of a drawing: one HeaderRecord, the settings that DXF lists as "$"
// variables in its HEADER section and DWG keeps in its header. Each field is named as its
// variable without the "$", in lower case. The DXF reader finds a variable's field through the
// header-variable descriptor table (sorted by name in byte order); the variables that name other
// records (the current layer, linetype, styles, UCSs) go through the context name table into
// name buffers of the toolkit context, from which the loader finds the records' handles.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

// The handles of the records the header names, in this order.
struct CurrentRecordHandles {
  Handle linetype;       // CELTYPE
  Handle layer;          // CLAYER
  Handle mlineStyle;     // CMLSTYLE
  Handle dimStyle;       // DIMSTYLE
  Handle dimTextStyle;   // DIMTXSTY
  Handle paperUcs;       // PUCSNAME
  Handle textStyle;      // TEXTSTYLE
  Handle ucs;            // UCSNAME
};

struct HeaderRecord {
  i16 acadmaintver;
  char acadver[14];
  double angbase;
  i16 angdir;
  i16 attdia;
  i16 attmode;
  i16 attreq;
  i16 aunits;
  i16 auprec;
  i16 axismode;
  double axisunit[2];
  i16 blipmode;
  i16 cecolor;
  double celtscale;
  double chamfera;
  double chamferb;
  double chamferc;
  double chamferd;
  i16 cmljust;
  double cmlscale;
  i16 coords;
  u8 delobj;
  u8 dimalt;
  u8 dimaltd;
  double dimaltf;
  i16 dimalttd;
  u8 dimalttz;
  i16 dimaltu;
  u8 dimaltz;
  char dimapost[121];
  u8 dimaso;
  double dimasz;
  i16 dimaunit;
  char dimblk[249];
  char dimblk1[249];
  char dimblk2[249];
  double dimcen;
  i16 dimclrd;
  i16 dimclre;
  i16 dimclrt;
  i16 dimdec;
  double dimdle;
  double dimdli;
  double dimexe;
  double dimexo;
  u8 dimfit;
  double dimgap;
  u8 dimjust;
  double dimlfac;
  u8 dimlim;
  char dimpost[121];
  double dimrnd;
  u8 dimsah;
  double dimscale;
  u8 dimsd1;
  u8 dimsd2;
  u8 dimse1;
  u8 dimse2;
  u8 dimsho;
  u8 dimsoxd;
  u8 dimtad;
  i16 dimtdec;
  double dimtfac;
  u8 dimtih;
  u8 dimtix;
  double dimtm;
  u8 dimtofl;
  u8 dimtoh;
  u8 dimtol;
  u8 dimtolj;
  double dimtp;
  double dimtsz;
  double dimtvp;
  double dimtxt;
  u8 dimtzin;
  i16 dimunit;
  u8 dimupt;
  u8 dimzin;
  u8 dispsilh;
  i16 dragmode;
  i16 dwgcodepage;
  double elevation;
  double extmin[3];
  double extmax[3];
  double unnamedReal;
  i16 fastzoom;
  double filletrad;
  i16 fillmode;
  i16 flatland;
  i16 gridmode;
  double gridunit[2];
  i16 handling;
  Handle handseed;
  double insbase[3];
  i16 limcheck;
  double limmin[2];
  double limmax[2];
  double ltscale;
  i16 lunits;
  i16 luprec;
  i16 maxactvp;
  i16 measurement;
  char menu[512];
  i16 mirrtext;
  i16 orthomode;
  i16 osmode;
  i16 pdmode;
  double pdsize;
  double pelevation;
  double pextmin[3];
  double pextmax[3];
  u8 pickstyle;
  double pinsbase[3];
  i16 plimcheck;
  double plimmin[2];
  double plimmax[2];
  i16 plinegen;
  double plinewid;
  u8 proxygraphics;
  i16 psltscale;
  double pucsorg[3];
  double pucsxdir[3];
  double pucsydir[3];
  i16 qtextmode;
  i16 regenmode;
  i16 shadedge;
  i16 shadedif;
  double sketchinc;
  i16 skpoly;
  double snapang;
  double snapbase[2];
  i16 snapisopair;
  i16 snapmode;
  i16 snapstyle;
  double snapunit[2];
  i16 splframe;
  i16 splinesegs;
  i16 splinetype;
  i16 surftab1;
  i16 surftab2;
  i16 surftype;
  i16 surfu;
  i16 surfv;
  i32 tdcreate[2];
  i32 tdindwg[2];
  i32 tdupdate[2];
  i32 tdusrtimer[2];
  double textsize;
  double thickness;
  i16 tilemode;
  double tracewid;
  i16 treedepth;
  double ucsorg[3];
  double ucsxdir[3];
  double ucsydir[3];
  i16 unitmode;
  i16 useri[5];
  double userr[5];
  i16 usrtimer;
  double viewctr[3];
  double viewsize;
  double viewtwist;
  i16 visretain;
  double viewdir[3];
  i16 worldview;
  CurrentRecordHandles current;
  // Values an R12-family header block carries without a variable name, kept to be written back.
  double r12Point[3];
  double r12Reals[3];
  i16 r12Words[4];
  char r12Name[33];
  // Values the R13/R14 header section carries without a variable name, kept to be written back:
  // those that open the section, a byte after DISPSILH, the shorts after MAXACTVP and CMLJUST.
  double r13Reals[4];
  char r13Texts[4][33];
  i32 r13Longs[2];
  i16 r13Short;
  u8 r13Byte;
  i16 r13Words[2];
};

// The header a new or freshly read drawing starts from.
const HeaderRecord& DefaultHeaderRecord();
void HeaderRecordDefaults(HeaderRecord* header);

// How a header variable's value is stored.
enum HeaderValueKind : u8 {
  kHeaderByte = 0,        // an integer's low byte
  kHeaderShort = 1,
  kHeaderReal = 2,
  kHeaderPoint2d = 3,     // x, then a group 20 for y
  kHeaderPoint3d = 4,     // x, then groups 20 and 30
  kHeaderText = 5,        // at most length - 1 characters
  kHeaderDate = 6,        // Julian day and milliseconds of the day
  kHeaderShortElement = 7,
  kHeaderRealElement = 8,
  kHeaderHandle = 9,      // hexadecimal
  kHeaderCodePage = 10,   // the index of the name among the code-page names
};

struct HeaderDescriptor {
  const char* name;   // without the "$"
  u16 offset;         // of the field in the HeaderRecord, or in the context's name buffers
  u8 kind;
  i8 lengthOrElement;
};

// The 173 rows of the header variables, and the 8 rows whose fields are the context's name
// buffers (their offset indexes the buffers).
const HeaderDescriptor* HeaderDescriptors(int* count);
const HeaderDescriptor* ContextNameDescriptors(int* count);
// The row of a variable name (upper case, without "$"), by binary search; null when none.
const HeaderDescriptor* FindHeaderDescriptor(const char* name);
const HeaderDescriptor* FindContextNameDescriptor(const char* name);

// The context's name buffers, in the order of the context name table.
enum ContextName : int {
  kNameCelType,
  kNameCLayer,
  kNameCMlStyle,
  kNameDimStyle,
  kNameDimTxSty,
  kNamePUcsName,
  kNameTextStyle,
  kNameUcsName,
  kContextNameCount
};
// Sets the name buffers to their values before a header is read.
void ResetContextNames();

}  // namespace toolkit
