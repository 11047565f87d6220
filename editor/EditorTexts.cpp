/*
 * Binds each control, by object name, to the language key whose text it takes and to the property
 * that receives it. Tool buttons take their tooltip from a "->Hint" key and menu items their text
 * from a "->Caption" key. The accessors return the tables as spans for lang::Retranslate and the
 * editor. kFixedKeys lists keys with no control, which the editor looks up by name itself.
 */
#include "editor/EditorTexts.h"

namespace editor {

namespace {

// clang-format off
const lang::TextBinding kProcessTexts[] = {
    {"ImaPro_Original_Btn", "ImaPro_Original_Btn->Hint", "toolTip"},
    {"ImaPro_GrayLevel_Btn", "ImaPro_GrayLevel_Btn->Hint", "toolTip"},
    {"ImaPro_EdgeDetection_Btn", "ImaPro_EdgeDetection_Btn->Hint", "toolTip"},
    {"ImaPro_HightPassFilter_Btn", "ImaPro_HightPassFilter_Btn->Hint", "toolTip"},
    {"ImaPro_Binary_Btn", "ImaPro_Binary_Btn->Hint", "toolTip"},
    {"ImaPro_Complement_Btn", "ImaPro_Complement_Btn->Hint", "toolTip"},
    {"ImaPro_ScrollBar", "ImaPro_ScrollBar->Hint", "toolTip"},
    {"ImaPro_Exit_Btn", "ImaPro_Exit_Btn->Hint", "toolTip"},
};

// After the toolbar buttons come the style menus' items. Their object names match kLineStyles,
// kBrushStyles and kDrawStyles in EditorTypes.h one for one: nine line styles, eight brush styles
// and eight draw styles. A new item in those tables needs a matching row here to take its caption
// from this table.
const lang::TextBinding kEditTexts[] = {
    {"ImgBar_NormalMode", "ImgBar_NormalMode->Hint", "toolTip"},
    {"ImgBar_Move", "ImgBar_Move->Hint", "toolTip"},
    {"ImgBar_NewFile", "ImgBar_NewFile->Hint", "toolTip"},
    {"ImgBar_Save", "ImgBar_Save->Hint", "toolTip"},
    {"ImgBar_RotateLeft", "ImgBar_RotateLeft->Hint", "toolTip"},
    {"ImgBar_RotateRight", "ImgBar_RotateRight->Hint", "toolTip"},
    {"ImgBar_ZoomFit", "ImgBar_ZoomFit->Hint", "toolTip"},
    {"ImgBar_ZoomIn", "ImgBar_ZoomIn->Hint", "toolTip"},
    {"ImgBar_ZoomOut", "ImgBar_ZoomOut->Hint", "toolTip"},
    {"ImgBar_Undo", "ImgBar_Undo->Hint", "toolTip"},
    {"ImgBar_Redo", "ImgBar_Redo->Hint", "toolTip"},
    {"ImgBar_LineStyle", "ImgBar_LineStyle->Hint", "toolTip"},
    {"ImgBar_Color", "ImgBar_Color->Hint", "toolTip"},
    {"ImgBar_DeleteToolBar", "ImgBar_DeleteToolBar->Hint", "toolTip"},
    {"ImgBar_ExitToolBar", "ImgBar_ExitToolBar->Hint", "toolTip"},
    {"ImgBar_OriginalFit", "ImgBar_OriginalFit->Hint", "toolTip"},
    {"ImgBar_Text", "ImgBar_Text->Hint", "toolTip"},
    {"ImgBar_TextColor", "ImgBar_TextColor->Hint", "toolTip"},
    {"ImgBar_TextBgColor", "ImgBar_TextBgColor->Hint", "toolTip"},
    {"ImgBar_TextBgTransparent", "ImgBar_TextBgTransparent->Hint", "toolTip"},
    {"ImgBar_ComboBox_TextSize", "ImgBar_ComboBox_TextSize->Hint", "toolTip"},
    {"ImgBar_BrushStyle", "ImgBar_BrushStyle->Hint", "toolTip"},
    {"ImgBar_DrawStyle", "ImgBar_DrawStyle->Hint", "toolTip"},
    {"ImgBar_SelectRang", "ImgBar_SelectRang->Hint", "toolTip"},
    {"ImgBar_Cut", "ImgBar_Cut->Hint", "toolTip"},
    {"ImgBar_Copy", "ImgBar_Copy->Hint", "toolTip"},
    {"ImgBar_Paste", "ImgBar_Paste->Hint", "toolTip"},
    {"ImgBar_SelectSave", "ImgBar_SelectSave->Hint", "toolTip"},
    {"ELS_Solid", "ELS_Solid->Caption", "text"},
    {"ELS_Dot", "ELS_Dot->Caption", "text"},
    {"ELS_Dash", "ELS_Dash->Caption", "text"},
    {"ELS_DashDot", "ELS_DashDot->Caption", "text"},
    {"ELS_DashDotDot", "ELS_DashDotDot->Caption", "text"},
    {"ELS_Solid2", "ELS_Solid2->Caption", "text"},
    {"ELS_Solid4", "ELS_Solid4->Caption", "text"},
    {"ELS_Solid6", "ELS_Solid6->Caption", "text"},
    {"ELS_Solid8", "ELS_Solid8->Caption", "text"},
    {"EBS_Clear", "EBS_Clear->Caption", "text"},
    {"EBS_Solid", "EBS_Solid->Caption", "text"},
    {"EBS_Horizontal", "EBS_Horizontal->Caption", "text"},
    {"EBS_Vertical", "EBS_Vertical->Caption", "text"},
    {"EBS_Cross", "EBS_Cross->Caption", "text"},
    {"EBS_FrontDiag", "EBS_FrontDiag->Caption", "text"},
    {"EBS_BackDiag", "EBS_BackDiag->Caption", "text"},
    {"EBS_CrossDiag", "EBS_CrossDiag->Caption", "text"},
    {"EDS_None", "EDS_None->Caption", "text"},
    {"EDS_Sketch", "EDS_Sketch->Caption", "text"},
    {"EDS_Line", "EDS_Line->Caption", "text"},
    {"EDS_Circle", "EDS_Circle->Caption", "text"},
    {"EDS_Ellipse", "EDS_Ellipse->Caption", "text"},
    {"EDS_Square", "EDS_Square->Caption", "text"},
    {"EDS_Rectangle", "EDS_Rectangle->Caption", "text"},
    {"EDS_Polygon", "EDS_Polygon->Caption", "text"},
};

// These names match the actions that TEditorPanel gives its popup menu through setObjectName;
// TEditorPanel::applyTexts passes this table to lang::Retranslate.
const lang::TextBinding kViewTexts[] = {
    {"VI_Cut", "VI_Cut->Caption", "text"},
    {"VI_Copy", "VI_Copy->Caption", "text"},
    {"VI_Paste", "VI_Paste->Caption", "text"},
};

// No control carries these keys. They are the colour dialogs' titles and the save and modify
// questions, which the caller reads by name when it shows them.
const char* const kFixedKeys[] = {
    "Draw_ColorDialog->Caption", "Text_ColorDialog->Caption", "TextBg_ColorDialog->Caption",
    "WhetherSaveImage_MsgBox", "WhetherModifyImage", "AttentionTitle_MsgBox",
};
// clang-format on

} // namespace

// Each span points at a static array, so it stays valid for the whole run and copies nothing.
std::span<const lang::TextBinding> imageProcessTexts() {
    return kProcessTexts;
}

std::span<const lang::TextBinding> imageEditTexts() {
    return kEditTexts;
}

std::span<const lang::TextBinding> editorViewTexts() {
    return kViewTexts;
}

std::span<const char* const> editorFixedKeys() {
    return kFixedKeys;
}

} // namespace editor
