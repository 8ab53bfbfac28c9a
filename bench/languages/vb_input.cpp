// The Visual Basic input: a module with declarations, functions with loops,
// strings, date literals, numbers and both kinds of comment.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

// Registers a Visual Basic module at program start as a text for the shared scan benchmarks. Lines
// such as Option Explicit come back with each repetition, which suits a text that is scanned and
// not compiled. The doubled quotes are Visual Basic's own escape, which the raw string passes on
// unchanged.
constexpr std::string_view kVBTemplate = R"vb(' Module{N}.bas: one module of the generated project
Option Explicit

Private Const LIMIT_{N} As Long = 1024
Private mValue{N} As Double
Private mChanges{N} As Integer

Public Function Update{N}(ByVal Value As Double) As Boolean
    REM sets the value; returns True when it changed
    If Value = mValue{N} Then
        Update{N} = False
        Exit Function
    End If
    mValue{N} = IIf(Value > LIMIT_{N}, LIMIT_{N}, Value)
    mChanges{N} = mChanges{N} + 1
    Update{N} = True
End Function

Public Function Compute{N}(Data() As Integer) As Long
    Dim i As Integer, Total As Long
    For i = LBound(Data) To UBound(Data)
        If Data(i) Mod 3 = 0 And Data(i) <> 0 Then
            Total = Total + Data(i) * 4
        ElseIf Data(i) >= 100 Or Data(i) <= -100 Then
            Total = Total - Data(i) \ 7
        Else
            Total = Total Xor Data(i)
        End If
    Next i
    MsgBox "Sum of ""worker {N}"" is " & Total & " on " & #1/1/2000#  ' report
    Compute{N} = Total * 1.5E+2
End Function

)vb";

// The template is a constexpr view, so it is ready before this constructor runs during start-up.
const TBenchInputRegistrar kVBInput("Visual Basic", kVBTemplate);

}  // namespace
}  // namespace vor::bench
