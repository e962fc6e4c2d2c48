/*
 * Fills a drop-down list from a material list and hands back the user's choice as an entry number.
 * Because "none" is added first, as entry 0, the 1-based positions of the materials serve directly
 * as entry indexes, both when selecting the current material and when reading the choice.
 */
#include "MaterialListDialog.h"

#include <algorithm>
#include <string>

#include "D3TMaterialList.h"
#include "PString.h"

Boolean MaterialListDialog::Init(HWND dialog) {
  HWND list = GetDlgItem(dialog, kMaterialList);
  SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("none"));
  HDC dc = GetDC(list);
  LONG widest = 0;
  const long count = materials ? materials->GetCount() : 0;
  for (long i = 1; i <= count; ++i) {
    D3TMaterial* material = materials->GetMaterialAt(i);
    // A null material still gets an entry, with an empty name; skipping it would shift the numbers
    // of all later ones.
    std::string name = material ? PStrToStd(material->GetName()) : std::string();
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SIZE extent{0, 0};
    if (GetTextExtentPoint32A(dc, name.c_str(), int(name.size()), &extent)) widest = std::max(widest, extent.cx);
  }
  ReleaseDC(list, dc);
  const long current = materials ? materials->HasMaterial(materials->GetCurrentMaterial()) : 0;
  SendMessageA(list, CB_SETCURSEL, WPARAM(current), 0);
  SendMessageA(list, CB_SETHORIZONTALEXTENT, WPARAM(widest + 3), 0);
  return true;
}

Boolean MaterialListDialog::Command(HWND dialog, int controlId, HWND, int) {
  if (controlId == IDOK) {
    LRESULT selected = SendDlgItemMessageA(dialog, kMaterialList, CB_GETCURSEL, 0, 0);
    // No selection counts as "none".
    chosenEntry = selected == CB_ERR ? 0 : SInt32(selected);
    EndDialog(dialog, 1);
    return true;
  }
  if (controlId == IDCANCEL) {
    EndDialog(dialog, 0);
    return true;
  }
  return false;
}
