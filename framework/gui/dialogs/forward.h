// Forward declarations of the dialog classes, for headers that only pass them along.
#pragma once

class QV_Dialog;
class QV_DialogWnd;
class QV_ModelessDialogWnd;
class QV_PopupDialog;

// Alert boxes and the text prompt.
class AlertLayer;
class AlertWnd;
class QV_ColorPicker;

// The movie compression choosers.
class QV_AviCompressionDialog;
class QV_CompressionDialog;
class QV_QtCompressionDialog;
