// Forward declarations of the layout views, for headers that only pass them along.
#pragma once

class QV_LayoutView;
class QV_PadView;
