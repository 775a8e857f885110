// Written for Mirl; dedicated to the public domain under CC0 1.0 Universal.
/** Text of the bundled short-film screenplay, in Fountain syntax. */
export const EXAMPLE_TEXT = `Title: The Last Crossing
Credit: Written by
Author: Théo Lindqvist
Source: Written for Mirl, dedicated to the public domain (CC0 1.0)
Draft date: Draft 4

EXT. RIVER LANDING - DUSK

A wide brown river under a low sky. A wooden landing stage, a bell on a post, a chain ferry moored to its cable.

INES (60s), weathered, in a man's coat three sizes too big, coils a rope with the patience of someone who has done it ten thousand times.

A hand-painted sign on the bell post: *LAST CROSSING 7 PM.* Below it, newer and nailed on crooked: **SERVICE ENDS 30 SEPTEMBER.**

She glances at her wristwatch. Six fifty-eight.

EXT. RIVER ROAD - CONTINUOUS

A bicycle rattles down the hill, far too fast. On it, SAMI (17), backpack flapping, one shoelace trailing.

SAMI
Wait! Wait, wait, wait!

EXT. RIVER LANDING - CONTINUOUS

Ines does not look up from her rope.

INES
(to herself)
Every night.

Sami skids onto the boards and nearly goes into the river. Ines catches the handlebars without apparent effort.

INES (CONT'D)
You're early.

SAMI
I'm two minutes late.

INES
For you, that's early.

She lets go of the bicycle. He wheels it aboard. She unhooks the chain across the ramp.

INT. FERRY - WHEELHOUSE - NIGHT

A cramped box of varnished wood and old brass. A single bulb. A radio that only plays static. Through the window, the far bank: a scatter of lights.

Ines leans on the lever. Somewhere below, the cable drum groans and takes the strain. The landing slides away behind them.

Sami squeezes in beside her, dripping.

SAMI
Is it true? About the bridge?

INES
Depends what you heard.

SAMI
That this is the last week.

Ines taps the sign she has pinned above the wheel: the same _SERVICE ENDS_ notice, folded and refolded.

INES
The bridge opens Monday. Eleven kilometres upstream. They'll run a bus.

SAMI
A bus takes forty minutes.

INES
A bus doesn't care if you're late.

EXT. FERRY - DECK - NIGHT

Halfway across. The current pulls the hull sideways against the cable; the whole ferry hums like a plucked string.

Sami leans on the rail, looking down into the dark water.

SAMI
What will you do?

INES
Sleep past seven. Learn to cook something that isn't soup.

SAMI
You'll hate it.

INES ^
I'll hate it.

They look at each other. Neither of them laughs, quite.

INT. FERRY - WHEELHOUSE - NIGHT

Ines checks the cable gauge. The needle is steady. She reaches under the wheel and brings out a battered tin box.

INES
Here. Since you're so early.

Sami opens it. Inside: a bundle of paper tickets, each one punched, each one dated in pencil. Hundreds.

SAMI
These are mine?

INES
Three years of you being late. I kept them in case anyone ever asked me to prove it.

Sami turns the bundle over. On the back of the top ticket, in careful capitals: FIRST DAY OF SCHOOL.

SAMI
(quietly)
You wrote on them.

INES
Only the important ones.

EXT. FAR LANDING - NIGHT

The ferry bumps against the landing stage. Ines drops the chain. Sami wheels his bicycle off, then stops at the top of the ramp and turns back.

SAMI
Same time tomorrow?

INES
Same time tomorrow. Try to be late.

He grins and pedals off up the road. Ines watches his light until it turns the bend.

She looks back across the river at the landing she came from: one bulb on the bell post, very small.

CUT TO:

EXT. RIVER LANDING - DAY

Bright morning. A different season: the trees bare. The ferry is gone; only the cable posts remain, and the bell, and the sign with its corner torn away.

A bicycle rests against the bell post. SAMI (20), taller, sits on the edge of the landing with his feet over the water. Beside him: the tin box.

He takes out one ticket and reads the back.

INSERT - TICKET

In careful capitals: LAST CROSSING.

BACK TO SCENE

Sami rings the bell once. The sound goes out across the empty river.

On the far bank, a small figure in a coat three sizes too big lifts a hand.

> FADE OUT.

> THE END <
`;
