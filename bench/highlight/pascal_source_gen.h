/*
 * Appends whole Pascal units to one string until the requested size is reached. A running number
 * goes into the unit, class, record and helper names, so these differ from unit to unit. The text
 * depends on the size alone, so equal sizes give equal text.
 */
#pragma once
// A generated Pascal source of about the given size (units, classes,
// procedures, comments, strings, directives), shared by the benchmarks that
// work on Pascal text and by tests that want a larger realistic text.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vor::bench {

inline std::string GeneratePascalSource(size_t targetBytes) {
    std::string s;
    s.reserve(targetBytes + 4096);
    int32_t unit = 0;
    // The size is checked only between units, so the result ends on a whole unit and can run past
    // targetBytes; a target of 0 gives an empty string.
    while (s.size() < targetBytes) {
        const std::string u = std::to_string(unit++);
        s += "unit Unit" + u + ";\n\n{$mode objfpc}{$H+}\n\ninterface\n\nuses\n  SysUtils, Classes;\n\n";
        s += "type\n  { TWidget" + u + " keeps a value }\n  TWidget" + u + " = class(TObject)\n  private\n";
        s += "    FValue: Integer;\n    FName: string;\n  protected\n    procedure SetValue(AValue: Integer); virtual;\n";
        s += "  public\n    constructor Create(const AName: string);\n    destructor Destroy; override;\n";
        s += "    property Value: Integer read FValue write SetValue default 0;\n  end;\n\n";
        s += "  TPoint" + u + " = record\n    X, Y: Double;\n    case Kind: Byte of\n      0: (Tag: Integer);\n";
        s += "      1: (Ptr: Pointer);\n  end;\n\nimplementation\n\n";
        for (int p = 0; p < 8; ++p) {
            const std::string n = std::to_string(p);
            s += "// Computes step " + n + " of the widget\n";
            s += "procedure TWidget" + u + ".Step" + n + "(A, B: Integer; const S: string);\nvar\n";
            s += "  I, J: Integer;\n  T: string;\nbegin\n  T := 'step ''" + n + "'' of ' + S + #13#10;\n";
            s += "  {$ifdef DEBUG}\n  WriteLn(T);\n  {$endif}\n  for I := 0 to A - 1 do\n  begin\n";
            s += "    if (I mod 3 = 0) and (B > $FF) then\n      J := I * 2 + 1.5e3\n    else\n      J := I;\n";
            s += "    case J of\n      1..9: Inc(J);\n      10: Dec(J);\n    else\n      J := 0;\n    end;\n  end;\n";
            s += "  { a block comment\n    over two lines }\n  try\n    FValue := J;\n  except\n";
            s += "    on E: Exception do raise;\n  end;\nend;\n\n";
        }
        s += "{$region 'helpers'}\nfunction Helper" + u + "(X: Integer): Integer; cdecl;\nbegin\n";
        s += "  Result := X shl 2;\nend;\n{$endregion}\n\nend.\n\n";
    }
    return s;
}

}  // namespace vor::bench
