// Written for Mirl; dedicated to the public domain under CC0 1.0 Universal.
/** Raw text of the bundled novella, hard-wrapped; the loader checks its length and digest. */
export const EXAMPLE_TEXT = `THE TIDE CLOCK OF ASHBY REACH

by Maren Holt

This text was written for Mirl and is dedicated to the public domain
under CC0 1.0 Universal.

I

My grandfather gave me the key to the tide clock on the morning his
hands would no longer close around the banister. He did not make a
ceremony of it. He sat at the kitchen table with his coffee going cold,
turned the key over twice as if he were checking that it was still the
same key, and slid it across the oilcloth to me.

"Saturdays and Wednesdays," he said. "Forty turns on the going train,
thirty on the tide train. Never more. If it fights you, stop and come
and fetch me."

I was sixteen that winter, and I had climbed the tower behind him since
I was old enough to be trusted on a ladder. I knew the smell of the oil
and the cold brass, and the way the pendulum's shadow swung across the
whitewashed wall like something breathing. But I had never once put my
own hand to the winding square. That had always been his, the way the
chair by the stove was his, and the blue mug, and the last word in any
argument about the weather.

"You could come up with me," I said. "Just the first time."

He looked at his hands on the table. The knuckles had gone big and shiny
over the autumn, and the fingers would not lie flat. "I could come up,"
he said, "and then somebody would have to carry me down. Go on, Wren.
The Reach won't wait for either of us."

The clock stood in the square tower at the end of the harbour wall,
where the whole village could see its two faces. The upper face told the
hours like any clock. The lower one had a single gilded hand that went
round once in a little under twenty-five hours, and behind it a painted
ring of blue and sand colour that showed when the water would be deep
enough over the bar for a laden boat to cross. Every fisherman in Ashby
Reach set his day by that lower face. Nobody looked at the almanac. The
almanac was for strangers.

I put on my brother's old oilskin, because mine had a tear under the
arm, and went out into a wind that tasted of snow. The gulls were
sitting on the harbour wall in a long grey row, all facing the same way,
which my grandfather said meant weather by nightfall. I did not look
back at the kitchen window. I knew he would be there, and I knew that if
I looked I would see how small he had become in it.

II

The tower door stuck, as it always stuck, and I put my shoulder to it
the way he did. Inside it was dim and smelled of salt and lamp oil. I
climbed the three ladders to the clock room and stood for a moment with
the key in my fist, listening to the tick. It was slower than a house
clock, heavier, each beat with a little afterthought in it, as though
the whole tower leaned into the swing.

The movement sat in an iron frame the size of a dresser. There were two
trains of wheels side by side, each with its own weight on a chain that
ran down through a hole in the floor into the dark of the tower below.
The going train kept the hours. The tide train was the strange one: a
slow wheel with a hundred and fifty-seven teeth, my grandfather had told
me once, and a brass cam shaped like a kidney bean that lifted and
lowered the gilded hand so that it ran fast at springs and slow at
neaps.

I counted forty turns on the going train, feeling the weight rise under
me. Then thirty on the tide train. The key went stiff near the end and I
stopped at twenty-eight, remembering what he had said, and then felt
foolish, because it was only the cold in the oil, and I finished the two
turns with my teeth set.

On the shelf under the window lay the almanac for the year, its cover
soft with handling, and beside it a tin that held a pencil and a stub of
candle. Out of habit, or out of a wish to do the thing properly now that
it was mine to do, I opened the almanac to the week and ran my finger
down the column for our reach of coast. High water at the bar, eleven
minutes past ten.

I looked up through the little square window at the back of the lower
face, where you could see the gilded hand from behind. It stood well
short of the top of the blue. I took out my grandfather's watch, which
he had given me along with the key, and looked at it, and then at the
almanac again, and then at the hand.

The clock was eleven minutes slow.

I stood there a long time with the watch ticking in my palm. Eleven
minutes is nothing in a kitchen. On the bar at Ashby, with a loaded boat
and a swell running, eleven minutes is the difference between a keel
that floats and a keel that bites. I thought of all the boats that had
gone out that autumn by the lower face, and come home by it, and I felt
a cold that had nothing to do with the wind.

III

Ashby Reach is not a place anyone comes to by accident. The road ends at
the chapel, and past the chapel there is only the harbour, the wall, the
tower, and the long brown bar that the river has been building across
its own mouth since before there were maps. Thirty houses, one shop, one
public house that is also the post office on Tuesdays. Eleven boats,
that winter. My grandfather could name the grandfathers of every man who
sailed them.

Mrs. Pell kept the harbour book in the room behind the shop. She was the
harbourmistress because her husband had been harbourmaster, and when he
drowned nobody had thought to ask anyone else. She wrote down every boat
that crossed the bar and the time it crossed, in a hand so small and
neat that it looked like stitching. When I came down from the tower she
was standing in the shop doorway with her shawl held closed at the
throat, watching the sky.

"He sent you up, then," she said.

"He can't manage the ladders."

She nodded as if I had told her something she already knew, which I
suppose I had. "You'll do it right," she said. It was not a question,
and I did not tell her about the eleven minutes. I told myself it was
because I needed to be sure. The truth is I did not want to be the one
who said the clock was wrong, not on my first morning, not with my
grandfather's key still warm in my pocket.

Jory Fenn was sitting on the wall by the slipway, mending a crab pot
with numb fingers. He was a year older than me and had been saying for a
year that he would leave for the city in the spring, and everyone had
been agreeing with him in the tone you use for a child who says he will
be a king. He looked up as I passed.

"How's the old lady?" he said, meaning the clock.

"Slow," I said, before I could stop myself.

He laughed. "Everything in Ashby's slow. That's why I'm going." Then he
saw my face and stopped laughing. "Slow how?"

So I told him. I told him about the almanac and the watch and the hand
short of the blue, and he listened with the crab pot forgotten in his
lap. When I had finished he whistled softly through his teeth.

"Eleven minutes," he said. "Your grandad's been winding that thing for
fifty years. You think he never looked at an almanac?"

"Then why is it wrong?"

Jory shrugged. "Ask him."

But I did not ask him. I went home and ate my dinner and said the
winding had gone well, and my grandfather said good, and we did not talk
about it at all.

IV

On Wednesday I climbed the tower again, and this time I had made up my
mind. I wound the trains, forty and thirty. Then I took the little brass
tommy bar from its hook, the one my grandfather used twice a year when
the almanac and the clock had a difference of opinion, and I set it in
the hole at the back of the tide wheel. I had watched him do it. You
ease the wheel forward against the click, one tooth at a time, and each
tooth is a little under five minutes.

Two teeth, and a nudge. I checked the hand against my watch and the
almanac until they agreed to the minute. Then I put the tommy bar back
on its hook and stood looking at the lower face from behind, at the
gilded hand sitting exactly where the printed book said it should be,
and I felt a pride so clean and sharp that it almost hurt.

I did not tell anyone. I told myself that the clock being right was its
own announcement. Anyone who cared to could look at the almanac and see.
I went down the ladders two rungs at a time and walked home along the
wall with the wind at my back.

Thursday was bright and hard, with a long swell coming in from the
north-east that broke white along the outer edge of the bar. The boats
went out on the morning tide, as they always did, by the lower face. I
watched them go from the kitchen window while my grandfather did the
crossword with a pencil held in his fist like a child's crayon. He did
not look at the harbour. He did not need to. He could hear the engines,
and he knew each one.

They came back in the middle of the afternoon, in a loose line, riding
the flood. The first three crossed easily. The fourth was the Kittiwake,
Jory's uncle's boat, deep with a good catch and low in the water.

I saw her stop. It was not dramatic. She simply stopped, as if she had
remembered something, and her stern swung round a little in the swell,
and a wave came over her quarter and broke white across her deck.

My grandfather put down his pencil. He had heard the engine change. He
did not say anything. He looked at me, and I understood that he knew
exactly what I had done, and had known since the moment the Kittiwake's
engine note went up and then stopped.

V

Nobody was hurt. That is the thing I have to keep telling myself, even
now. The Kittiwake sat on the bar for a quarter of an hour, bumping and
groaning, while the next boat stood off and waited and half the village
came down to the wall to watch. Then the flood lifted her, as the flood
always does in the end, and she came in with her rudder stock sprung and
a plank weeping along her garboard and Jory's uncle white-faced at the
wheel.

I was on the wall with everyone else. I heard what they were saying.
They were saying that Sam Fenn had cut it fine, that he had always been
greedy for the last haul. They were saying the swell had heaped the
sand. Nobody said anything about the clock. The clock was the clock. It
had been right for fifty years.

Jory found me at the end of the wall, under the tower. He did not shout.
I think I would have preferred it if he had.

"You moved it," he said.

"The almanac said—"

"I don't care what the almanac said." He looked up at the lower face, at
the gilded hand sitting so smart and correct in its painted ring. "He
scraped her on the bar at the time your clock said was safe. My uncle.
With my cousin in the wheelhouse."

"I didn't know," I said. "I thought it was wrong. I thought I was
putting it right."

He stood there for a while with his hands in his pockets and his
shoulders up round his ears. The wind was getting up again and flinging
spray over the wall in handfuls. At last he said, in a different voice,
"Well, it's not right now, is it?" And he walked away along the wall
towards the Fenns' house, where I could see a light in every window.

I climbed the tower in the dusk and took down the tommy bar. My hands
were shaking so badly that it took me three tries to fit it into the
wheel. I eased the tide wheel back, two teeth and a nudge, until the
gilded hand sat eleven minutes behind the almanac again. Then I sat on
the floor of the clock room with my back against the cold iron frame and
listened to the tick, and I did not go home until I was sure my
grandfather would be asleep.

VI

He was not asleep. He was sitting in his chair by the stove with the
lamp turned low, and when I came in he did not look up from the fire.

"Sit down, Wren," he said.

I sat. I waited for him to be angry. He had been angry with me perhaps
four times in my life, and each time it had been like weather, brief and
total and then gone. But he was not angry. He looked old, and tired, and
very sad.

"I put it back," I said.

"I know. I heard the tower door." He turned his hands over in his lap,
looking at the palms as if something were written there. "I should have
told you. I meant to tell you when I gave you the key. And then I
thought, she'll look at the almanac, she's a clever girl, she'll come
and ask me. And you didn't ask me."

"I thought you'd made a mistake," I said. It came out very small.

He laughed at that, a short surprised sound. "Oh, I've made plenty. Not
that one." He reached down beside his chair, grunting with the effort,
and brought up a cardboard box that I had never seen before. It was tied
with garden twine and the corners had gone soft. "Here. These are yours
now too. I should have given you them with the key. Read them before you
touch that wheel again."

Inside were notebooks. A great many notebooks, of every size and colour,
the oldest with marbled covers and the newest from the shop, the kind
Mrs. Pell sold for the school. Each one had a year written on the front
in my grandfather's square hand. The first said 1974.

"What are they?" I said.

"The bar," he said. "Fifty years of the bar." He leaned his head back
against the chair and closed his eyes. "The almanac is a good book,
Wren. It's worked out by clever people in an office who have never seen
the Reach. It knows the moon and the sun and the shape of the sea. It
doesn't know the river. The river's been moving the sand about since
before either of us, and it doesn't write to the almanac to tell it."

VII

I read the notebooks for three nights, at the kitchen table after he had
gone to bed, with the lamp pulled close and a blanket round my
shoulders. At first they made no sense at all. Columns of figures,
dates, times, little sketches of the bar seen from the tower with arrows
and crosses. Sometimes a line of words. Heavy rain all week, river in
spate. Then, a few pages later: Bar built out on the south side, Fenn
says two feet less water at the marker.

Slowly I began to see it. Every few weeks, for fifty years, my
grandfather had taken a boat out at slack water with a lead line and a
pole and measured the depth over the bar at the same five marks. He had
written down the depth and the time and the height the almanac gave for
that time. And where the bar had grown, and the water over it had grown
less, he had gone up the tower with the tommy bar and eased the tide
wheel back, so that the gilded hand would wait a little longer before it
told the boats the way was open.

A minute here. Two minutes there. In the great flood of 1987 the bar had
been scoured nearly flat and he had moved the wheel forward six minutes
in one go, and written beside it, in letters much larger than usual,
Pray it holds. It had not held. It never held. The river always brought
the sand back. Over fifty years the clock had crept behind the almanac,
minute by minute, keeping pace with the slow building of the bar, until
it stood eleven minutes slow, and every one of those minutes had been
measured and argued over and written down.

On the third night I came to the last notebook, the one for this year.
The entries stopped in September. The last one said only: Hands bad.
Could not hold the line. Bar building again, I think, north end. Must
tell Wren.

I sat with that book open in front of me until the lamp began to gutter.
Outside the wind had dropped and I could hear the sea on the bar, that
long steady grumble that had been the sound of my whole life, and for
the first time I understood that it was not one sound but thousands,
each wave finding the sand a little different from the last.

In the morning I went to Mrs. Pell and asked to borrow the harbour book.

VIII

The man from the Coastal Survey arrived on the first of December, in a
grey van with a crest on the door. His name was Aldous Crane, and he had
a beard trimmed so short it looked drawn on, and a voice that made
everything sound like a reasonable proposal. He took a room at the
public house and spent his first afternoon walking the harbour wall with
a clipboard, looking at the tower as if it were a patient who had not
followed his advice.

He came to our house the next day. My grandfather received him in the
chair by the stove, which he did not get up from, and I made tea that
nobody drank.

"The Survey has been very grateful for the clock," Mr. Crane said. "Very
grateful. It's a remarkable piece of work. A real survivor." He smiled
at me as if I might be the one to break it to the old man. "But we're
installing automatic gauges all along this coast. Pressure sensors on
the seabed, a radio link, predictions updated every six minutes. Your
fishermen will be able to read the depth over the bar on their
telephones."

"There's no signal on the bar," my grandfather said.

"There will be," Mr. Crane said kindly. "The mast goes up on the
headland in the spring. In the meantime the gauge will have its own
display on the harbour wall. Big red numbers. Impossible to misread."

"And the clock?"

Mr. Crane spread his hands. "The clock will keep the hours, of course.
Nobody wants to lose the clock. But I'm afraid the lower face will have
to be covered. We can't have two authorities on the same wall giving two
different answers. That's how accidents happen." He paused. "I
understand there was a grounding recently."

I felt my face go hot. My grandfather did not look at me.

"There was," he said. "It was my fault. I'd let the girl wind it before
I'd told her what she needed to know."

"Well," said Mr. Crane, as if that settled something. "That rather makes
my point, doesn't it?"

IX

He installed the gauge on the outer end of the wall, a grey box on a
steel post with a screen on the front and a cable that ran down into the
sea. It took him four days and a hired diver from the city. When it was
finished the screen lit up with red numbers that changed every six
minutes, and most of the village came out to look at it, and then went
home again without saying much.

I asked Mr. Crane where the sensor was. He showed me on his chart: a
little cross in the deep channel just inside the bar, in good solid
water where it would not be buried.

"But the boats don't ground in the channel," I said. "They ground on the
bar. The north end's been building since the summer."

He looked at me with real interest for the first time. "How do you know
that?"

"My grandfather's notebooks," I said. "And the harbour book. The boats
coming in on the north side have been drawing their marks later and
later since August. Mrs. Pell writes down the times."

"Anecdote," he said, but gently. "Boats vary. Skippers vary. The sensor
measures the water. The model does the rest." He tapped the chart. "The
bar will have been surveyed properly in the spring, and the model
corrected. Until then I'm afraid we'll have to trust the physics."

That night Jory knocked on the kitchen window. I had not spoken to him
since the evening on the wall. He stood outside in the dark with his
collar up and said, through the glass, "Your grandad says you need
someone to row."

We took the Fenns' punt out at low slack, past midnight, with a lantern
and my grandfather's lead line and a pole marked in feet with notches.
Jory rowed and I sounded, at the five marks, the way the notebooks said.
The water was black and still and so cold it hurt to touch the line. At
the north mark the lead struck sand a full two feet sooner than it had
in September.

Jory held the lantern up so I could write the figure down. In its light
his face looked older than I remembered. "Two feet," he said quietly.
"That's more than eleven minutes, isn't it?"

"Yes," I said. "That's more."

X

The storm came in on the eleventh of December, a day early by the
forecast and a day late by the gulls. It had been building out in the
open sea for a week, and by the time it reached us it had stopped being
weather and become something more like geography. The wind did not blow
so much as lean. By noon you could not stand on the harbour wall. By two
o'clock the sea was coming over it green.

Seven boats were out. They had gone on the morning tide, before the
forecast changed, to lift their pots before the blow, and the blow had
come early and caught them at the far end of their grounds. Now they
were coming home, all seven, in the failing light, and between them and
the harbour lay the bar, with the biggest swell anyone could remember
breaking across it.

Mrs. Pell had the radio going in the back room of the shop. I stood
beside her and listened to the skippers talking to each other in the
short flat voices men use when they are frightened and do not want
anyone to know. They were waiting outside the bar, jogging into the
swell, asking each other what the gauge said.

The gauge said nothing. At a quarter to three a sea had come over the
end of the wall and torn the grey box half off its post, and the red
numbers had flickered and gone out. A few minutes later all the lights
in the village went out too, as the line came down somewhere up the
valley. Mr. Crane stood in the shop doorway with his telephone in his
hand, pressing it and pressing it, and the telephone did nothing either.

"They're asking about the clock," Mrs. Pell said, without turning round.

I looked out of the window. Through the spray and the dusk I could just
see the tower, and the two faces on it, and I could see that the gilded
hand on the lower face was climbing towards the blue.

XI

I went up the tower by lantern, because there was no other light. The
wind was so loud inside the stone that I could not hear the tick, only
feel it through the rungs of the ladder, steady as a pulse. In the clock
room the window glass was buzzing in its frame. I set the lantern on the
shelf beside the almanac and opened my grandfather's last notebook, and
beside it my own figures from the night in the punt, written in pencil
that had smudged where the cold had made my hand sweat.

The clock said that in twenty minutes there would be water enough over
the bar. The clock was eleven minutes behind the almanac, and the
almanac did not know the river. But the clock did not know the north end
either. Nobody had told it. My grandfather had not been able to hold the
line since September, and I had only held it once.

Two feet less water. I worked it out on the back of the notebook with
the stub of pencil from the tin, the way the older pages did it, the
height against the time, the curve of the flood. Then I did it again,
because I did not believe it. Then a third time. It came out the same
each time. Not twenty minutes. Forty-one, for a laden boat on the north
side. Perhaps thirty-five on the south, if they held hard over to the
south marker and the swell gave them a hollow.

I thought of the Kittiwake stopping on the bar, so quietly, as if she
had remembered something. I thought of seven boats instead of one, and
the sea that was running now instead of the swell that had been running
then.

Then I took the tommy bar off its hook.

There is a bell in the tower, under the clock room, that nobody has rung
in my lifetime except at weddings. It has a rope that comes down through
the floor. I eased the tide wheel back four teeth, until the gilded hand
sat well below the blue, and then I went down the ladder to the bell
rope and rang it, three and three and three, which in the old book of
harbour signals in Mrs. Pell's back room means wait.

XII

They waited. I will always be grateful for that, and always a little
frightened by it. Seven skippers out in that sea, every one of them with
wet hands and a cold engine and a family on the wall, and a
sixteen-year-old girl in the tower rang the bell and moved the hand, and
they waited.

I stayed up in the clock room with the lantern and my watch and the
notebooks, and every few minutes I leaned out of the little window at
the back of the lower face and watched the gilded hand climb. Down on
the wall I could see lanterns moving, and once I thought I saw my
grandfather's shape among them, which was impossible, because he could
not have walked that far, and which turned out afterwards to be true,
because Jory and his uncle had carried him.

At thirty-eight minutes by my watch the hand reached the edge of the
blue. I rang the bell again, once and once and once, and went to the
window.

The first boat came in on the south side, close to the marker, riding
the back of a swell with her engine roaring. I saw her lift and hang and
slide down into the harbour, and I heard the shout go up from the wall
even over the wind. Then the second. Then the Kittiwake, with her
patched garboard, Sam Fenn taking her over so close to the south marker
that I thought he would hit it, and not touching the sand at all.

Seven boats. It took them twenty minutes to cross, all of them. When the
last one was through I sat down on the floor of the clock room with my
back against the iron frame, the way I had on the night I put the hand
back, and I found that I was crying and could not stop. I did not mind.
There was nobody there to see except the clock, and the clock had seen
worse.

XIII

The power came back two days later. Mr. Crane's gauge did not; it had
gone to the bottom of the harbour along with its post, and the diver
came out from the city again to fetch it up in pieces. Mr. Crane stayed
in Ashby for another week, writing his report. On the last day he came
to our house again.

He did not sit down this time. He stood in the doorway of the kitchen
with his hat in his hands and looked at the box of notebooks, which was
still on the table where I had left it.

"I'd like to borrow those," he said. "If you'll allow it. For the
Survey. I'd like to have them copied."

My grandfather looked at me. It took me a moment to understand that he
was waiting for me to answer.

"You can copy them here," I said. "They don't leave the house."

Mr. Crane smiled, a real smile, crooked and a little rueful, not like
the reasonable ones he had brought with him. "Fair enough," he said. He
spent two days at our kitchen table with a camera on a little stand,
photographing every page, while my grandfather watched him from the
chair by the stove and corrected his pronunciation of the marks.

Before he left he told me the Survey would put the gauge back in the
spring, further out, on the bar itself this time, where it would measure
the water that mattered. "But it'll need checking," he said. "The sand
will move it, or bury it. Someone will have to sound the marks and
compare." He looked at me. "The Survey pays for that, you know. Not
much. But it pays."

"I know someone," I said.

In the spring my grandfather's hands got a little better, as they
sometimes do with the warm weather, and a little worse again in the
autumn. He never climbed the tower again. But on Saturdays and
Wednesdays, when I came down from the winding, he would be waiting at
the kitchen table with two mugs of coffee, and he would ask me how many
turns, and whether it had fought me, and I would tell him.

XIV

Jory left for the city in April, on the Tuesday bus, with a rucksack and
a box of books and his uncle's old oilskin, which he said he would never
wear and which I knew he would. I walked him to the chapel where the
road began. We did not say very much. There did not seem to be very much
that needed saying.

At the bus stop he said, "You'll write down the marks for me? So I'll
know?"

"You won't care about the marks in the city," I said.

"I might," he said. "You don't know. I might be terribly homesick and
want to read about sand." And he grinned, and the bus came, and he got
on it, and I watched it go up the valley road until it was a glint and
then nothing.

I have the key still. It hangs on a nail inside the kitchen door, and on
Saturdays and Wednesdays I take it down and walk out along the wall,
past the new grey post at the end where the gauge sits, and climb the
three ladders, and count forty turns and thirty. The clock is thirteen
minutes slow now. The north end has kept building all this year, and I
have kept the hand waiting for it, a tooth at a time, and written each
tooth down.

My own notebook has a year on the front in my own hand, and a blue cover
from Mrs. Pell's shop. The first entry says only: Took the key. It was
heavier than I thought. Underneath it, much later, in a steadier hand, I
wrote what my grandfather told me on the night of the storm, when they
had carried him home and I had come down from the tower at last and
found him sitting in his chair by the stove, soaked to the skin,
laughing like a boy.

"It was never the clock that kept the boats," he said. "It was whoever
was willing to climb up and look."

THE END
`;
