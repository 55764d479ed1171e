// Handles of the SWF writer; every one is created by a new... call and freed by its destroy... call.
#pragma once

typedef struct SWFMovie_s* SWFMovie;
typedef struct SWFMovieClip_s* SWFMovieClip;
typedef struct SWFDisplayItem_s* SWFDisplayItem;
typedef struct SWFShape_s* SWFShape;
typedef struct SWFFill_s* SWFFill;
typedef struct SWFGradient_s* SWFGradient;
typedef struct SWFBitmap_s* SWFBitmap;
typedef struct SWFJpegBitmap_s* SWFJpegBitmap;
typedef struct SWFDBLBitmapData_s* SWFDBLBitmapData;
typedef struct SWFSoundStream_s* SWFSoundStream;

class SwfCharacter;
class SwfDisplayList;
