// The DXF text the model objects write: lengths in inches (the model's feet times 12) with the
// y axis reversed, every number with three decimals.
//
// Writers build each entity's text in memory through the Append calls, formatting each number
// once, and hand it to the file in one write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "Vector3d.h"

namespace dxftext {

constexpr double kInches = 12.0;

// The character a layer name has for one of a phase name: capitals, digits, "$" and "-" stay, a
// blank becomes "_", a small letter its capital, and every other byte "$".
char LayerCharacter(unsigned char c);

// Appends the number as printf's "%5.3f" writes it (at least five characters, three decimals),
// then a newline.
void AppendNumber(std::string& text, double value);
// Appends the three groups of a point: firstCode with x, firstCode + 10 with y and firstCode + 20
// with z, in inches with y reversed (10/20/30 for a first corner, 13/23/33 for a fourth).
void AppendPoint(std::string& text, int firstCode, const Vector3d& point);
// Appends one VERTEX record of a 3D polyline on layer 0; flat writes 0 for z.
void AppendVertex(std::string& text, const Vector3d& point, bool flat);
// Hands the text to the file in one write. A short write, then any error the stream holds,
// raise DETException with ioErr and the context.
void WriteText(std::FILE* file, std::string_view text, std::int32_t context);

// One VERTEX record of a 3D polyline; flat writes 0 for z. Failures are left in the stream for
// the caller's CheckWrite.
void WriteVertex(std::FILE* file, const Vector3d& point, bool flat);
// A failed formatted write (a negative count), then any error the stream holds, raise
// DETException with ioErr and the context.
void CheckWrite(int written, std::FILE* file, std::int32_t context);

}  // namespace dxftext
